// The 24 parameter shapes: the descriptor curves as the framework's IParam::Shape, with their
// inverses and the display type hosts draw them with. None holds data of its own.
#pragma once

#include "framework/params/IParam.h"

namespace cv9 {

// Clone and the display type, shared by every shape class.
template <class Derived, iplug::EDisplayType kDisplay>
class ParamShape : public iplug::IParam::Shape {
public:
  Shape* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
  iplug::EDisplayType GetDisplayType() const override { return kDisplay; }
};

class BalanceShape final : public ParamShape<BalanceShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class DynamicsTimeShape final : public ParamShape<DynamicsTimeShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Env1AttackShape final : public ParamShape<Env1AttackShape, iplug::kDisplayCubeRoot> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Env2AttackShape final : public ParamShape<Env2AttackShape, iplug::kDisplayCubeRoot> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Env1DecayShape final : public ParamShape<Env1DecayShape, iplug::kDisplayCubeRoot> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Env1ReleaseShape final : public ParamShape<Env1ReleaseShape, iplug::kDisplayCubeRoot> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Env2DecayShape final : public ParamShape<Env2DecayShape, iplug::kDisplayCubeRoot> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Env2ReleaseShape final : public ParamShape<Env2ReleaseShape, iplug::kDisplayCubeRoot> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class EnvSustainShape final : public ParamShape<EnvSustainShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class GlideTimeShape final : public ParamShape<GlideTimeShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class HpfCutoffShape final : public ParamShape<HpfCutoffShape, iplug::kDisplayLog> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Lfo1DelayShape final : public ParamShape<Lfo1DelayShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Lfo1RateShape final : public ParamShape<Lfo1RateShape, iplug::kDisplayLog> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Lfo2RateShape final : public ParamShape<Lfo2RateShape, iplug::kDisplayLog> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class PulseWidthShape final : public ParamShape<PulseWidthShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class PwmAmountShape final : public ParamShape<PwmAmountShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class VcaLevelShape final : public ParamShape<VcaLevelShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class VcaLfoAmountShape final : public ParamShape<VcaLfoAmountShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class VcfCutoffShape final : public ParamShape<VcfCutoffShape, iplug::kDisplayLog> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class VcfEnvAmountShape final : public ParamShape<VcfEnvAmountShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class VcfLfoAmountShape final : public ParamShape<VcfLfoAmountShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class Vco2FineShape final : public ParamShape<Vco2FineShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class VcoModEnvShape final : public ParamShape<VcoModEnvShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

class VcoModLfoShape final : public ParamShape<VcoModLfoShape, iplug::kDisplayLinear> {
public:
  double NormalizedToValue(double n, const iplug::IParam& p) const override;
  double ValueToNormalized(double v, const iplug::IParam& p) const override;
};

} // namespace cv9
