// The CC map: controllers driving sound parameters in the three knob modes and stepping patches
// (audio thread), and the assignments and knob mode (UI thread).
#include "core/plugin/Corvel9Core.h"

#include <algorithm>

#include "io/Logger.h"
#include "params/ParamIndex.h"
#include "midi/ccmap/KnobModes.h"
#include "midi/ccmap/MidiLearn.h"

namespace cv9 {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

bool IsSlotKnobTarget(int t)
{
  return t >= kFxSlotBase && t < kParamFxChainLock && (t - kFxSlotBase) % kFxSlotStride != 0;
}

} // namespace

void Corvel9Core::ProcessCcMapping(int cc, int value)
{
  if (cc < 0 || cc > CcMapState::kMaxMappedCc)
    return;
  const int v = std::clamp(value, 0, 127);

  if (mCcMap.learnActive.load(kRelaxed)) {
    const std::int32_t target = mCcMap.learnTarget.load(kRelaxed);
    if (IsLearnTarget(target))
      mLearnQueue.Push(LearnItem{target, cc});
    return;
  }

  for (int a = 0; a < CcMapState::kNumActions; ++a) {
    if (mCcMap.actionCc[a].load(kRelaxed) != cc)
      continue;
    const std::int32_t prev = mCcMap.actionLastValue[a].exchange(v, kRelaxed);
    if (v >= 64 && prev < 64)
      mPatchStepQueue.Push(a == 0 ? -1 : 1);
  }

  const KnobMode mode = KnobModeFromStored(mCcMap.knobMode.load(kRelaxed));
  for (int t = 0; t < CcMapState::kNumTargets; ++t)
    if (mCcMap.ccForTarget[t].load(kRelaxed) == cc)
      DriveCcTarget(t, v, mode);
}

void Corvel9Core::DriveCcTarget(int t, int v, KnobMode mode)
{
  // A slot's value target stands for the k-th knob its current effect shows.
  int p = t;
  if (IsSlotKnobTarget(t)) {
    p = FxKnobParamIndex(t);
    if (p < 0)
      return;
  }
  iplug::IParam* param = mPlug.GetParam(p);
  if (!param)
    return;

  const KnobStep step = StepKnob(mode, v, mCcMap.lastCcValue[t].load(kRelaxed), mCcMap.lastSetNorm[t].load(kRelaxed),
                                 mCcMap.scaleRef[t].load(kRelaxed), Normalized(p));
  if (step.storeScaleRef)
    mCcMap.scaleRef[t].store(step.scaleRef, kRelaxed);
  if (step.forgetLastSet)
    mCcMap.lastSetNorm[t].store(-1.0, kRelaxed);
  mCcMap.lastCcValue[t].store(v, kRelaxed);
  if (!step.set)
    return;

  // Not a host edit: the host is not informed and no MKS-80 message goes out; the page hears of it
  // on the idle tick.
  param->Set(param->FromNormalized(step.value));
  OnParamChange(p);
  mCcMap.lastSetNorm[t].store(Normalized(p), kRelaxed);
  mCcEchoQueue.Push(CcEcho{p, step.value});
}

void Corvel9Core::SetParamCc(int target, int cc)
{
  if (target < 0 || target >= kNumSoundParams)
    return;
  const double normalized = cc >= 0 && cc <= 127 ? (cc + 1) / 128.0 : 0.0;
  const bool suppressed = mSuppressMksEcho;
  mSuppressMksEcho = true;
  mPlug.SendParameterValueFromUI(CcMapParam(target), normalized);
  mSuppressMksEcho = suppressed;
}

void Corvel9Core::SetActionCc(int actionIndex, int cc)
{
  if (actionIndex != 0 && actionIndex != 1)
    return;
  mCcMap.actionCc[actionIndex].store(cc >= 0 && cc <= CcMapState::kMaxMappedCc ? cc : -1, kRelaxed);
  mCcMap.actionLastValue[actionIndex].store(-1, kRelaxed);
}

void Corvel9Core::MidiMapClearAll()
{
  for (int t = 0; t < CcMapState::kNumTargets; ++t)
    SetParamCc(t, -1);
  for (int a = 0; a < CcMapState::kNumActions; ++a)
    SetActionCc(a, -1);
}

void Corvel9Core::ApplyKnobModePref()
{
  const KnobMode mode = KnobModeFromUiPrefs(mUiPrefsJson);
  mCcMap.knobMode.store(mode, std::memory_order_relaxed);
  Logger::Instance().Log("UIPrefs: knobMode=%d", static_cast<int>(mode));
}

} // namespace cv9
