// Value curves: how a normalized value 0..1 becomes a plain value, for the parameters whose mapping
// is not linear. Framework-free, so the engines use the same curves as hosts and the page.
#pragma once

#include "core/params/BreakpointTables.h"

#include <span>

namespace cv9 {

// A descriptor's own mapping: (normalized x, plain min, plain max) -> plain value.
using ParamCurveFn = double (*)(double x, double min, double max);

// Linear interpolation at t: the segment ends at the first point, from the second one on, whose x is
// at least t. A t beyond the last point gives the last y.
double InterpolatePoints(std::span<const ParamPoint> points, double t);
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
