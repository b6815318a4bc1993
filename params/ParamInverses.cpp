// Inverse value curves for the parameter shapes and the voices.
#include "params/ParamInverses.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace cv9 {
namespace {

// x of v on the segment ending at point i: linear in y, or on the logarithm of y when geometric and
// the segment's lower y is above 0 (else its start); a flat segment gives its start.
double SegmentX(std::span<const ParamPoint> points, std::size_t i, double v, bool geometric = false)
{
  // Callers pass i of at least 1, so points[i - 1] exists.
  const ParamPoint& a = points[i - 1];
  const ParamPoint& b = points[i];
  double f = 0.0;
  // Only a rising segment yields a nonzero fraction. For a = (0, 1), b = (100, 100), v = 10:
  // linear gives f = 9 / 99 ≈ 0.09, so x ≈ 9.1; geometric gives f = log 10 / log 100 = 0.5, so x =
  // 50.
  if (b.y > a.y)
    f = !geometric ? (v - a.y) / (b.y - a.y) : a.y > 0.0 ? std::log(v / a.y) / std::log(b.y / a.y) : 0.0;
  return a.x + f * (b.x - a.x);
}

// The table and geometric inverses: bounds first, then the segment of the first point reaching v.
double BoundedInverse(std::span<const ParamPoint> points, double v, double lowerBound, double upperBound,
                      bool geometric)
{
  // With kNoBound as upperBound, the second test passes only for an infinite v.
  if (v <= lowerBound)
    return 0.0;
  if (v >= upperBound)
    return 1.0;
  const std::size_t i = FirstPointReaching(points, &ParamPoint::y, v);
  if (i >= points.size())
    return 1.0;
  // The table x is divided by 100, so an x of 50 yields 0.5; the clamp keeps the result within
  // 0..1.
  return std::clamp(SegmentX(points, i, v, geometric) / 100.0, 0.0, 1.0);
}

} // namespace

double TableInverse(std::span<const ParamPoint> points, double v, double lowerBound, double upperBound)
{
  return BoundedInverse(points, v, lowerBound, upperBound, false);
}

double UnitTableInverse(std::span<const ParamPoint> points, double v, double lowerBound, double upperBound)
{
  return TableInverse(points, std::clamp(v, 0.0, 1.0), lowerBound, upperBound);
}

double GeometricTableInverse(std::span<const ParamPoint> points, double v, double lowerBound, double upperBound)
{
  return BoundedInverse(points, v, lowerBound, upperBound, true);
}

// The first pass takes rising and falling segments alike by testing v against the smaller and
// larger y; flat segments are skipped because their interpolation would divide by zero.
double NearestPointInverse(std::span<const ParamPoint> points, double v, double min, double max)
{
  v = std::clamp(v, min, max);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const ParamPoint& a = points[i - 1];
    const ParamPoint& b = points[i];
    if (a.y == b.y)
      continue;
    if (v >= std::min(a.y, b.y) && v <= std::max(a.y, b.y))
      return std::clamp((a.x + (v - a.y) / (b.y - a.y) * (b.x - a.x)) / 100.0, 0.0, 1.0);
  }
  std::size_t nearest = 0;
  // Reached only when no segment holds v; the strict < keeps the earlier point on a tie.
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (std::abs(points[i].y - v) < std::abs(points[nearest].y - v))
      nearest = i;
  }
  return std::clamp(points[nearest].x / 100.0, 0.0, 1.0);
}

double BalanceInverse(double v)
{
  v = std::clamp(v, 0.0, 1.0);
  // The ends 0 and 1 are answered without a table lookup.
  if (v <= 0.0)
    return 0.0;
  if (v >= 1.0)
    return 1.0;
  const std::size_t i = FirstPointReaching(kBalancePoints, &ParamPoint::y, v);
  return SegmentX(kBalancePoints, i, v);
}

double GlideTimeInverse(double v, double min, double max)
{
  v = std::clamp(v, min, max);
  if (v <= 0.0)
    return 0.0;
  if (v >= kGlideTimePoints.back().y)
    return 1.0;
  const std::size_t i = FirstPointReaching(kGlideTimePoints, &ParamPoint::y, v);
  return SegmentX(kGlideTimePoints, i, v);
}

double Lfo2RateInverse(double v, double min, double max)
{
  // The negated comparisons also send a NaN min or max to 0, and they keep the logarithms below
  // defined.
  if (!(min > 0.0) || !(max > min) || v <= min)
    return 0.0;
  if (v >= max)
    return 1.0;
  // t is v's position between min and max on a log scale, then raised to 1 / 0.33. With min 0.016,
  // max 16 and v ≈ 0.506, t = 0.5 and the result is ≈ 0.122.
  const double t = std::clamp(std::log(v / min) / std::log(max / min), 0.0, 1.0);
  return std::pow(t, 1.0 / 0.33);
}

// A falling line: 50 gives 0, 25 gives 0.5, 0 gives 1.
double PulseWidthInverse(double v) { return 1.0 - std::clamp(v, 0.0, 50.0) / 50.0; }

double VcfCutoffInverse(double hz)
{
  if (hz <= kVcfCutoffPoints.front().y)
    return 0.0;
  if (hz >= kVcfCutoffPoints.back().y)
    return 1.0;
  const std::size_t i = VcfCutoffSegmentEnd(&ParamPoint::y, hz);
  const ParamPoint& a = kVcfCutoffPoints[i - 1];
  const ParamPoint& b = kVcfCutoffPoints[i];
  const double la = kVcfCutoffLog2[i - 1];
  const double lb = kVcfCutoffLog2[i];
  // Interpolates on the precomputed log2 of the two points' y; when those are not rising, it falls
  // back to linear interpolation in Hz.
  const double f = lb > la ? (std::log2(hz) - la) / (lb - la) : (hz - a.y) / (b.y - a.y);
  return (a.x + f * (b.x - a.x)) / 100.0;
}

} // namespace cv9
