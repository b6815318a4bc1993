// Table interpolation and the descriptor curves.
#include "params/ParamCurves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace cv9 {
namespace {

// Interpolation at t in the segment that ends at the first point reaching t, geometric (on the
// logarithm) on a rising segment whose lower y is above 0.
double InterpolateGeometric(std::span<const ParamPoint> points, double t)
{
  // i is the segment end, or size() when t lies past the last x or is NaN.
  const std::size_t i = FirstPointReachingSorted(points, &ParamPoint::x, t);
  if (i >= points.size())
    return points.back().y;
  const ParamPoint& a = points[i - 1];
  const ParamPoint& b = points[i];
  const double f = (t - a.x) / (b.x - a.x);
  // Example, kHpfCutoffPoints at t = 32.5: a = (30, 63.4), b = (35, 108.6), f = 0.5, giving
  // sqrt(63.4 × 108.6) ≈ 82.98 instead of the linear 86.0. Flat, falling or zero-based segments
  // take the linear line below.
  if (b.y > a.y && a.y > 0.0)
    return a.y * std::pow(b.y / a.y, f);
  return a.y + f * (b.y - a.y);
}

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Interpolate a table whose x is in percent at 100 x, then clamp to lo..hi.
double RangeTable(std::span<const ParamPoint> points, double x, double lo, double hi)
{
  // Example, EnvAttackCurve(0.5): t = 50 lands exactly on (50, 206.625), which is inside 2..22000.
  return std::clamp(InterpolatePoints(points, 100.0 * Clamp01(x)), lo, hi);
}

double GeometricRangeTable(std::span<const ParamPoint> points, double x, double lo, double hi)
{
  return std::clamp(InterpolatePointsGeometric(points, 100.0 * Clamp01(x)), lo, hi);
}

// Output is clamped to 0..1 whatever the descriptor's range; min and max are not used by these
// callers.
double UnitTable(std::span<const ParamPoint> points, double x)
{
  return Clamp01(InterpolatePoints(points, 100.0 * Clamp01(x)));
}

} // namespace

double InterpolatePointsGeometric(std::span<const ParamPoint> points, double t)
{
  return InterpolateGeometric(points, t);
}

// The balance table's x is already 0..1, so there is no ×100 and no output clamp; min and max are
// ignored.
double BalanceParamCurve(double x, double, double) { return InterpolatePoints(kBalancePoints, Clamp01(x)); }

double DynamicsTimeParamCurve(double x, double, double) { return UnitTable(kDynamicsTimePoints, x); }

double EnvAttackParamCurve(double x, double min, double max) { return RangeTable(kEnvAttackPoints, x, min, max); }

double Env1DecayParamCurve(double x, double min, double max) { return RangeTable(kEnv1DecayPoints, x, min, max); }

double Env1ReleaseParamCurve(double x, double min, double max) { return RangeTable(kEnv1ReleasePoints, x, min, max); }

double Env2DecayParamCurve(double x, double min, double max) { return RangeTable(kEnv2DecayPoints, x, min, max); }

double Env2ReleaseParamCurve(double x, double min, double max) { return RangeTable(kEnv2ReleasePoints, x, min, max); }

double EnvSustainParamCurve(double x, double, double) { return UnitTable(kEnvSustainPoints, x); }

double GlideTimeParamCurve(double x, double min, double max)
{
  return std::clamp(InterpolatePoints(kGlideTimePoints, Clamp01(x)), min, max);
}

double HpfCutoffParamCurve(double x, double min, double max)
{
  return GeometricRangeTable(kHpfCutoffPoints, x, min, max);
}

double Lfo1DelayParamCurve(double x, double min, double max) { return RangeTable(kLfo1DelayPoints, x, min, max); }

double Lfo1RateParamCurve(double x, double min, double max)
{
  return GeometricRangeTable(kLfo1RatePoints, x, min, max);
}

double Lfo2RateParamCurve(double x, double min, double max)
{
  // The negated comparisons also send a NaN min or max here.
  if (!(min > 0.0) || !(max > min))
    return min;
  // The exponent 0.33 bends the curve toward max. Example min = 0.1, max = 100, x = 0.125:
  // 0.125^0.33 ≈ 0.5035, so 0.1 × 1000^0.5035 ≈ 3.24.
  return min * std::pow(max / min, std::pow(Clamp01(x), 0.33));
}

// x = 0 gives 50 and x = 1 gives 0; min and max are ignored.
double PulseWidthParamCurve(double x, double, double) { return 50.0 * (1.0 - Clamp01(x)); }

double PwmAmountParamCurve(double x, double, double) { return UnitTable(kPwmAmountPoints, x); }

double VcaLevelParamCurve(double x, double, double) { return UnitTable(kVcaLevelPoints, x); }

double VcaLfoAmountParamCurve(double x, double, double) { return UnitTable(kVcaLfoAmountPoints, x); }

double VcfCutoffParamCurve(double x, double min, double max) { return VcfCutoffCurve(x, min, max); }

double VcfEnvAmountParamCurve(double x, double min, double max) { return RangeTable(kVcfEnvAmountPoints, x, min, max); }

double VcfLfoAmountParamCurve(double x, double min, double max) { return RangeTable(kVcfLfoAmountPoints, x, min, max); }

double Vco2FineParamCurve(double x, double min, double max) { return RangeTable(kVco2FinePoints, x, min, max); }

double VcoModEnvParamCurve(double x, double min, double max) { return RangeTable(kVcoModEnvPoints, x, min, max); }

double VcoModLfoParamCurve(double x, double min, double max) { return RangeTable(kVcoModLfoPoints, x, min, max); }

double VcfCutoffCurve(double x, double min, double max)
{
  if (!(min > 0.0) || !(max > min))
    return min;
  const double t = 100.0 * Clamp01(x);
  // i stays within 1..18, so a and b are always valid, even at t = 100; t = 0 gives i = 1, the
  // segment (0, 5)–(15, 20).
  const std::size_t i = VcfCutoffSegmentEnd(&ParamPoint::x, t);
  const ParamPoint& a = kVcfCutoffPoints[i - 1];
  const ParamPoint& b = kVcfCutoffPoints[i];
  const double f = (t - a.x) / (b.x - a.x);
  // Linear in log2, then exp2, is geometric interpolation. Example t = 17.5: segment (15, 20)–(20,
  // 55.6), f = 0.5, giving sqrt(20 × 55.6) ≈ 33.35 Hz.
  const double hz = std::exp2(kVcfCutoffLog2[i - 1] + f * (kVcfCutoffLog2[i] - kVcfCutoffLog2[i - 1]));
  return std::clamp(hz, min, max);
}

// The table spans 2.5312..20352.0833, so the clamp changes no table value.
double EnvAttackCurve(double x) { return RangeTable(kEnvAttackPoints, x, 2.0, 22000.0); }

// At x = 1 this gives 19744.8125, under the 20000 clamp; at x = 0 it gives 7.5.
double EnvDecayCurve(double x) { return RangeTable(kEnv2DecayPoints, x, 0.1, 20000.0); }

double EnvReleaseCurve(double x) { return RangeTable(kEnv2ReleasePoints, x, 0.1, 20000.0); }

} // namespace cv9
