// Value curves: how a normalized value 0..1 becomes a plain value, for the parameters whose mapping
// is not linear. Framework-free, so the engines use the same curves as hosts and the page.
#pragma once

#include "params/BreakpointTables.h"

#include <cstddef>
#include <span>

namespace cv9 {

// A descriptor's own mapping: (normalized x, plain min, plain max) -> plain value.
using ParamCurveFn = double (*)(double x, double min, double max);

// Linear interpolation at t in the segment that ends at points[i] (the last y when i is past the end).
inline double InterpolateSegment(std::span<const ParamPoint> points, std::size_t i, double t)
{
  if (i >= points.size())
    return points.back().y;
  const ParamPoint& a = points[i - 1];
  const ParamPoint& b = points[i];
  const double f = (t - a.x) / (b.x - a.x);
  return a.y + f * (b.y - a.y);
}

// Linear interpolation at t: the segment ends at the first point, from the second one on, whose x is
// at least t. A t beyond the last point gives the last y. The x of every table rises, so the search
// is the bisection of FirstPointReachingSorted; inline, because the voices interpolate several
// tables per sample.
inline double InterpolatePoints(std::span<const ParamPoint> points, double t)
{
  return InterpolateSegment(points, FirstPointReachingSorted(points, &ParamPoint::x, t), t);
}

// InterpolatePoints with the segment searched from an estimated index (FirstPointReachingFrom).
inline double InterpolatePointsFrom(std::span<const ParamPoint> points, double t, std::size_t guess)
{
  return InterpolateSegment(points, FirstPointReachingFrom(points, t, guess), t);
}

// As InterpolatePoints, but a rising segment whose lower y is above 0 is interpolated geometrically.
double InterpolatePointsGeometric(std::span<const ParamPoint> points, double t);

// Descriptor curves. x is clamped to 0..1 first.
double BalanceParamCurve(double x, double min, double max);
double DynamicsTimeParamCurve(double x, double min, double max);
double EnvAttackParamCurve(double x, double min, double max);
double Env1DecayParamCurve(double x, double min, double max);
double Env1ReleaseParamCurve(double x, double min, double max);
double Env2DecayParamCurve(double x, double min, double max);
double Env2ReleaseParamCurve(double x, double min, double max);
double EnvSustainParamCurve(double x, double min, double max);
double GlideTimeParamCurve(double x, double min, double max);
double HpfCutoffParamCurve(double x, double min, double max);
double Lfo1DelayParamCurve(double x, double min, double max);
double Lfo1RateParamCurve(double x, double min, double max);
double Lfo2RateParamCurve(double x, double min, double max);
double PulseWidthParamCurve(double x, double min, double max);
double PwmAmountParamCurve(double x, double min, double max);
double VcaLevelParamCurve(double x, double min, double max);
double VcaLfoAmountParamCurve(double x, double min, double max);
double VcfCutoffParamCurve(double x, double min, double max);
double VcfEnvAmountParamCurve(double x, double min, double max);
double VcfLfoAmountParamCurve(double x, double min, double max);
double Vco2FineParamCurve(double x, double min, double max);
double VcoModEnvParamCurve(double x, double min, double max);
double VcoModLfoParamCurve(double x, double min, double max);

// Cutoff in Hz, interpolated on log2 of the frequency (kVcfCutoffLog2) and clamped to min..max;
// min when min is not above 0 or max not above min.
double VcfCutoffCurve(double x, double min, double max);

// Envelope times in ms for the tone engine. Decay and release read the ENV2 tables for both
// envelopes; their clamps (2..22000, 0.1..20000 ms) do not follow any descriptor's range.
double EnvAttackCurve(double x);
double EnvDecayCurve(double x);
double EnvReleaseCurve(double x);

} // namespace cv9
