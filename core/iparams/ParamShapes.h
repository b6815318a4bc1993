// The parameter shapes: the descriptor curves as the framework's IParam::Shape, with their
// inverses (clamped to the bounds each table needs) and the display type hosts draw them with.
// None holds data of its own.
#pragma once

#include "framework/params/IParam.h"
#include "params/ParamCurves.h"
#include "params/ParamInverses.h"

#include <algorithm>

namespace cv9 {

// A shape from a curve (normalized -> value) and its inverse (value -> normalized), both over the
// parameter's declared range.
template <ParamCurveFn kCurve, ParamCurveFn kInverse, iplug::EDisplayType kDisplay>
class CurveShape final : public iplug::IParam::Shape {
public:
  // Returns a new heap copy made with the copy constructor. The class has no members, so every
  // copy behaves the same, fixed only by its template arguments.
  Shape* Clone() const override { return new CurveShape(*this); }
  // The display type is fixed per alias by the template argument. For example, the cutoff and rate
  // shapes give kDisplayLog and the envelope times give kDisplayCubeRoot.
  iplug::EDisplayType GetDisplayType() const override { return kDisplay; }
  // The parameter's minimum and maximum are read on every call, so one shape type serves any
  // parameter whatever range it was declared with.
  double NormalizedToValue(double n, const iplug::IParam& p) const override
  {
    return kCurve(n, p.GetMin(), p.GetMax());
  }
  // The inverse receives the same declared range as the curve. Wrappers that do not need it simply
  // ignore it.
  double ValueToNormalized(double v, const iplug::IParam& p) const override
  {
    return kInverse(v, p.GetMin(), p.GetMax());
  }
};

// The inverses in the curves' form, for the shapes.
namespace shape_inverse {
// These wrappers give each inverse the (value, min, max) signature of ParamCurveFn so it can be a
// template argument. Wrappers that ignore the range leave those parameters unnamed.
// GlideTimeInverse and Lfo2RateInverse already have this form and are passed directly.
inline double Balance(double v, double, double) { return BalanceInverse(v); }
inline double DynamicsTime(double v, double, double) { return UnitTableInverse(kDynamicsTimePoints, v, 0.0); }
// A single EnvAttack wrapper serves the attack of both envelopes, through one kEnvAttackPoints
// table and the declared range.
inline double EnvAttack(double v, double min, double max) { return NearestPointInverse(kEnvAttackPoints, v, min, max); }
inline double Env1Decay(double v, double min, double max) { return NearestPointInverse(kEnv1DecayPoints, v, min, max); }
inline double Env1Release(double v, double min, double max)
{
  return NearestPointInverse(kEnv1ReleasePoints, v, min, max);
}
inline double Env2Decay(double v, double min, double max) { return NearestPointInverse(kEnv2DecayPoints, v, min, max); }
inline double Env2Release(double v, double min, double max)
{
  return NearestPointInverse(kEnv2ReleasePoints, v, min, max);
}
// Both bounds are explicit, 0.0 and 1.0, where the DynamicsTime, PwmAmount and VcaLfoAmount
// wrappers pass only 0.0.
inline double EnvSustain(double v, double, double) { return UnitTableInverse(kEnvSustainPoints, v, 0.0, 1.0); }
inline double HpfCutoff(double v, double, double)
{
  // The table's first and last y bound the result, and the declared minimum and maximum passed in
  // are discarded.
  return GeometricTableInverse(kHpfCutoffPoints, v, kHpfCutoffPoints.front().y, kHpfCutoffPoints.back().y);
}
inline double Lfo1Delay(double v, double, double)
{
  return TableInverse(kLfo1DelayPoints, v, kLfo1DelayPoints.front().y, kLfo1DelayPoints.back().y);
}
inline double Lfo1Rate(double v, double, double)
{
  return GeometricTableInverse(kLfo1RatePoints, v, kLfo1RatePoints.front().y, kLfo1RatePoints.back().y);
}
inline double PulseWidth(double v, double, double) { return PulseWidthInverse(v); }
inline double PwmAmount(double v, double, double) { return UnitTableInverse(kPwmAmountPoints, v, 0.0); }
inline double VcaLevel(double v, double, double)
{
  // The bound comes from the first table point rather than a fixed 0.0.
  return UnitTableInverse(kVcaLevelPoints, v, kVcaLevelPoints.front().y);
}
inline double VcaLfoAmount(double v, double, double) { return UnitTableInverse(kVcaLfoAmountPoints, v, 0.0); }
inline double VcfCutoff(double v, double, double) { return VcfCutoffInverse(v); }
inline double VcfEnvAmount(double v, double, double)
{
  return TableInverse(kVcfEnvAmountPoints, v, kVcfEnvAmountPoints.front().y, kVcfEnvAmountPoints.back().y);
}
inline double VcfLfoAmount(double v, double, double)
{
  return TableInverse(kVcfLfoAmountPoints, v, kVcfLfoAmountPoints.front().y, kVcfLfoAmountPoints.back().y);
}
inline double Vco2Fine(double v, double, double)
{
  // The table ends just inside the declared range of -50..50 cents.
  const double lowest = kVco2FinePoints.front().y;
  // Clamping first keeps in-range values past the table's ends from leaving the table. kNoBound is
  // passed in place of an upper bound.
  return TableInverse(kVco2FinePoints, std::clamp(v, lowest, kVco2FinePoints.back().y), lowest, kNoBound);
}
inline double VcoModEnv(double v, double, double)
{
  return TableInverse(kVcoModEnvPoints, v, kVcoModEnvPoints.front().y, kVcoModEnvPoints.back().y);
}
inline double VcoModLfo(double v, double, double)
{
  // Like the other TableInverse wrappers, this one is bounded by its own table's first and last y.
  return TableInverse(kVcoModLfoPoints, v, kVcoModLfoPoints.front().y, kVcoModLfoPoints.back().y);
}
} // namespace shape_inverse

using BalanceShape = CurveShape<BalanceParamCurve, shape_inverse::Balance, iplug::kDisplayLinear>;
using DynamicsTimeShape = CurveShape<DynamicsTimeParamCurve, shape_inverse::DynamicsTime, iplug::kDisplayLinear>;
using EnvAttackShape = CurveShape<EnvAttackParamCurve, shape_inverse::EnvAttack, iplug::kDisplayCubeRoot>;
using Env1DecayShape = CurveShape<Env1DecayParamCurve, shape_inverse::Env1Decay, iplug::kDisplayCubeRoot>;
using Env1ReleaseShape = CurveShape<Env1ReleaseParamCurve, shape_inverse::Env1Release, iplug::kDisplayCubeRoot>;
using Env2DecayShape = CurveShape<Env2DecayParamCurve, shape_inverse::Env2Decay, iplug::kDisplayCubeRoot>;
using Env2ReleaseShape = CurveShape<Env2ReleaseParamCurve, shape_inverse::Env2Release, iplug::kDisplayCubeRoot>;
using EnvSustainShape = CurveShape<EnvSustainParamCurve, shape_inverse::EnvSustain, iplug::kDisplayLinear>;
using GlideTimeShape = CurveShape<GlideTimeParamCurve, GlideTimeInverse, iplug::kDisplayLinear>;
using HpfCutoffShape = CurveShape<HpfCutoffParamCurve, shape_inverse::HpfCutoff, iplug::kDisplayLog>;
using Lfo1DelayShape = CurveShape<Lfo1DelayParamCurve, shape_inverse::Lfo1Delay, iplug::kDisplayLinear>;
using Lfo1RateShape = CurveShape<Lfo1RateParamCurve, shape_inverse::Lfo1Rate, iplug::kDisplayLog>;
using Lfo2RateShape = CurveShape<Lfo2RateParamCurve, Lfo2RateInverse, iplug::kDisplayLog>;
using PulseWidthShape = CurveShape<PulseWidthParamCurve, shape_inverse::PulseWidth, iplug::kDisplayLinear>;
using PwmAmountShape = CurveShape<PwmAmountParamCurve, shape_inverse::PwmAmount, iplug::kDisplayLinear>;
using VcaLevelShape = CurveShape<VcaLevelParamCurve, shape_inverse::VcaLevel, iplug::kDisplayLinear>;
using VcaLfoAmountShape = CurveShape<VcaLfoAmountParamCurve, shape_inverse::VcaLfoAmount, iplug::kDisplayLinear>;
using VcfCutoffShape = CurveShape<VcfCutoffCurve, shape_inverse::VcfCutoff, iplug::kDisplayLog>;
using VcfEnvAmountShape = CurveShape<VcfEnvAmountParamCurve, shape_inverse::VcfEnvAmount, iplug::kDisplayLinear>;
using VcfLfoAmountShape = CurveShape<VcfLfoAmountParamCurve, shape_inverse::VcfLfoAmount, iplug::kDisplayLinear>;
using Vco2FineShape = CurveShape<Vco2FineParamCurve, shape_inverse::Vco2Fine, iplug::kDisplayLinear>;
using VcoModEnvShape = CurveShape<VcoModEnvParamCurve, shape_inverse::VcoModEnv, iplug::kDisplayLinear>;
using VcoModLfoShape = CurveShape<VcoModLfoParamCurve, shape_inverse::VcoModLfo, iplug::kDisplayLinear>;

} // namespace cv9
