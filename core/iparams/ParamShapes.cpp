// The parameter shapes: each maps through its descriptor curve, clamped to the parameter's declared
// range where the curve kind clamps, and inverts with the bounds its table needs.
#include "core/iparams/ParamShapes.h"

#include "params/ParamCurves.h"
#include "params/ParamInverses.h"

#include <algorithm>

namespace cv9 {

// The curve is evaluated over the parameter's declared minimum and maximum. The inverse uses only
// the value, because BalanceInverse takes nothing else.
double BalanceShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return BalanceParamCurve(n, p.GetMin(), p.GetMax());
}

double BalanceShape::ValueToNormalized(double v, const iplug::IParam&) const { return BalanceInverse(v); }

double DynamicsTimeShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return DynamicsTimeParamCurve(n, p.GetMin(), p.GetMax());
}

// The inverse ignores the parameter and reads the dynamics-time table with 0.0 as its bound.
double DynamicsTimeShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  return UnitTableInverse(kDynamicsTimePoints, v, 0.0);
}

// Env1 and Env2 attack use the same curve and the same kEnvAttackPoints table, so their mappings
// are identical.
double Env1AttackShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return EnvAttackParamCurve(n, p.GetMin(), p.GetMax());
}

// Unlike most inverses here, the nearest-point inverse takes the parameter's declared minimum and
// maximum instead of bounds taken from the table.
double Env1AttackShape::ValueToNormalized(double v, const iplug::IParam& p) const
{
  return NearestPointInverse(kEnvAttackPoints, v, p.GetMin(), p.GetMax());
}

double Env2AttackShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return EnvAttackParamCurve(n, p.GetMin(), p.GetMax());
}

double Env2AttackShape::ValueToNormalized(double v, const iplug::IParam& p) const
{
  return NearestPointInverse(kEnvAttackPoints, v, p.GetMin(), p.GetMax());
}

double Env1DecayShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return Env1DecayParamCurve(n, p.GetMin(), p.GetMax());
}

// Each envelope's decay and release has its own point table, but all of them use the nearest-point
// inverse with the declared range.
double Env1DecayShape::ValueToNormalized(double v, const iplug::IParam& p) const
{
  return NearestPointInverse(kEnv1DecayPoints, v, p.GetMin(), p.GetMax());
}

double Env1ReleaseShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return Env1ReleaseParamCurve(n, p.GetMin(), p.GetMax());
}

double Env1ReleaseShape::ValueToNormalized(double v, const iplug::IParam& p) const
{
  return NearestPointInverse(kEnv1ReleasePoints, v, p.GetMin(), p.GetMax());
}

double Env2DecayShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return Env2DecayParamCurve(n, p.GetMin(), p.GetMax());
}

double Env2DecayShape::ValueToNormalized(double v, const iplug::IParam& p) const
{
  return NearestPointInverse(kEnv2DecayPoints, v, p.GetMin(), p.GetMax());
}

double Env2ReleaseShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return Env2ReleaseParamCurve(n, p.GetMin(), p.GetMax());
}

double Env2ReleaseShape::ValueToNormalized(double v, const iplug::IParam& p) const
{
  return NearestPointInverse(kEnv2ReleasePoints, v, p.GetMin(), p.GetMax());
}

double EnvSustainShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return EnvSustainParamCurve(n, p.GetMin(), p.GetMax());
}

double EnvSustainShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  // Sustain passes both bounds explicitly, 0.0 and 1.0, where the other unit-table inverses pass
  // only one.
  return UnitTableInverse(kEnvSustainPoints, v, 0.0, 1.0);
}

double GlideTimeShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return GlideTimeParamCurve(n, p.GetMin(), p.GetMax());
}

// The glide inverse, like the Lfo2 rate inverse, takes the declared range rather than a point
// table's ends.
double GlideTimeShape::ValueToNormalized(double v, const iplug::IParam& p) const
{
  return GlideTimeInverse(v, p.GetMin(), p.GetMax());
}

double HpfCutoffShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return HpfCutoffParamCurve(n, p.GetMin(), p.GetMax());
}

double HpfCutoffShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  // The bounds are the first and last y of kHpfCutoffPoints, so the declared range does not enter
  // the inverse at all.
  return GeometricTableInverse(kHpfCutoffPoints, v, kHpfCutoffPoints.front().y, kHpfCutoffPoints.back().y);
}

double Lfo1DelayShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return Lfo1DelayParamCurve(n, p.GetMin(), p.GetMax());
}

double Lfo1DelayShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  // TableInverse is bounded by the table's own end values. A value beyond either end is held to
  // the normalized position of that end.
  return TableInverse(kLfo1DelayPoints, v, kLfo1DelayPoints.front().y, kLfo1DelayPoints.back().y);
}

double Lfo1RateShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return Lfo1RateParamCurve(n, p.GetMin(), p.GetMax());
}

double Lfo1RateShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  return GeometricTableInverse(kLfo1RatePoints, v, kLfo1RatePoints.front().y, kLfo1RatePoints.back().y);
}

double Lfo2RateShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return Lfo2RateParamCurve(n, p.GetMin(), p.GetMax());
}

double Lfo2RateShape::ValueToNormalized(double v, const iplug::IParam& p) const
{
  return Lfo2RateInverse(v, p.GetMin(), p.GetMax());
}

double PulseWidthShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return PulseWidthParamCurve(n, p.GetMin(), p.GetMax());
}

double PulseWidthShape::ValueToNormalized(double v, const iplug::IParam&) const { return PulseWidthInverse(v); }

double PwmAmountShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return PwmAmountParamCurve(n, p.GetMin(), p.GetMax());
}

double PwmAmountShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  return UnitTableInverse(kPwmAmountPoints, v, 0.0);
}

double VcaLevelShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return VcaLevelParamCurve(n, p.GetMin(), p.GetMax());
}

double VcaLevelShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  // The bound here is the table's first value, not the 0.0 that the PWM and VCA LFO amount
  // inverses use.
  return UnitTableInverse(kVcaLevelPoints, v, kVcaLevelPoints.front().y);
}

double VcaLfoAmountShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return VcaLfoAmountParamCurve(n, p.GetMin(), p.GetMax());
}

double VcaLfoAmountShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  return UnitTableInverse(kVcaLfoAmountPoints, v, 0.0);
}

double VcfCutoffShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  // VcfCutoffCurve lacks the "Param" in its name but takes the same (normalized, min, max)
  // arguments as the other curves.
  return VcfCutoffCurve(n, p.GetMin(), p.GetMax());
}

// VcfCutoffInverse needs only the value. The parameter's range is not passed.
double VcfCutoffShape::ValueToNormalized(double v, const iplug::IParam&) const { return VcfCutoffInverse(v); }

double VcfEnvAmountShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return VcfEnvAmountParamCurve(n, p.GetMin(), p.GetMax());
}

double VcfEnvAmountShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  return TableInverse(kVcfEnvAmountPoints, v, kVcfEnvAmountPoints.front().y, kVcfEnvAmountPoints.back().y);
}

double VcfLfoAmountShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return VcfLfoAmountParamCurve(n, p.GetMin(), p.GetMax());
}

double VcfLfoAmountShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  return TableInverse(kVcfLfoAmountPoints, v, kVcfLfoAmountPoints.front().y, kVcfLfoAmountPoints.back().y);
}

double Vco2FineShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return Vco2FineParamCurve(n, p.GetMin(), p.GetMax());
}

double Vco2FineShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  // The table ends just inside the declared range of -50..50 cents.
  const double lowest = kVco2FinePoints.front().y;
  // The value is clamped to the table's ends before inverting. For example, -50 cents becomes the
  // table's first y and maps to that point's normalized position. After the clamp only the lower
  // bound is still passed, and kNoBound stands for the upper one.
  return TableInverse(kVco2FinePoints, std::clamp(v, lowest, kVco2FinePoints.back().y), lowest, kNoBound);
}

double VcoModEnvShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return VcoModEnvParamCurve(n, p.GetMin(), p.GetMax());
}

double VcoModEnvShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  return TableInverse(kVcoModEnvPoints, v, kVcoModEnvPoints.front().y, kVcoModEnvPoints.back().y);
}

double VcoModLfoShape::NormalizedToValue(double n, const iplug::IParam& p) const
{
  return VcoModLfoParamCurve(n, p.GetMin(), p.GetMax());
}

double VcoModLfoShape::ValueToNormalized(double v, const iplug::IParam&) const
{
  // The VCO modulation inverses, like the VCF amount inverses, are bounded by their own table's
  // first and last y.
  return TableInverse(kVcoModLfoPoints, v, kVcoModLfoPoints.front().y, kVcoModLfoPoints.back().y);
}

} // namespace cv9
