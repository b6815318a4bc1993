// Construction of the plug-in and the dispatch of parameter changes into engines, rack and mix.
#include "core/plugin/Corvel9Core.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/crash/AppCrashHandler.h"
#include "midi/ports/MidiPortIo.h"
#include "io/Logger.h"
#include "core/iparams/ParamDeclarations.h"
#include "core/iparams/ParamDumps.h"
#include "params/ParamDescriptor.h"
#include "params/ParamIndex.h"
#include "core/plugin/Corvel9Config.h"
#include "framework/base/FrameworkLog.h"
#include "fx/layout/FxKnobLayout.h"

namespace cv9 {

namespace {

// ln(10) / 20: dB to gain.
constexpr double kDbToGain = 0.1151292546497;

// Forwards framework log lines to the Logger; the message goes in as a %s argument, so a percent
// sign inside it is printed, not read as a format.
class LoggerSink final : public iplug::ILogSink {
public:
  void Write(const char* message) override { Logger::Instance().Log("%s", message); }
};

// A step that construction can do without (the MIDI stack probe only logs what it finds): a
// failure, memory running out included, is logged and the step skipped; the flag stays unset, so
// the next instance tries again. Steps construction needs use std::call_once directly, and their
// failure ends the construction (the format's entry point answers the host).
template <class F>
void RunOnceOrSkip(std::once_flag& flag, const char* what, F&& f)
{
  try {
    std::call_once(flag, std::forward<F>(f));
  } catch (const std::exception& e) {
    Logger::Instance().Log("ctor: %s failed (%s); skipped", what, e.what());
  }
}

// These flags are process-wide: the first instance constructed does each step, and later instances
// skip it.
std::once_flag gLogSinkOnce;
std::once_flag gCrashHandlerOnce;
std::once_flag gMidiProbeOnce;
std::once_flag gDescriptorsOnce;

} // namespace

// Rounds the plain choice to the nearest index by adding 0.5 and truncating, so 1.4 becomes 1.9,
// case 1, 2x; 0 gives 1x and 2 gives 4x. NaN and anything outside -0.5..2.5 fail the range test
// and give 1.
int OversamplingFactor(double plainValue)
{
  const double v = plainValue + 0.5;
  if (!(v >= 0.0 && v < 3.0))
    return 1;
  switch (static_cast<int>(v)) {
  case 1:
    return 2;
  case 2:
    return 4;
  default:
    return 1;
  }
}

// Only stores the format base, the build and the MIDI port object; parameters and the rest are set
// up in Construct, which the plug-in class calls once all its bases exist.
Corvel9Core::Corvel9Core(iplug::IPlugFormatBase& plug, const Corvel9Build& build)
    : mPlug(plug), mBuild(build), mMidiPortIo(MakeMidiPortIo())
{}

// A save that still waits ends within the writers' bound.
Corvel9Core::~Corvel9Core() { JoinWaitingSave(); }

void Corvel9Core::Construct()
{
  // Installed first, so framework log lines from the steps below already reach the Logger.
  std::call_once(gLogSinkOnce, [] {
    static LoggerSink sink;
    iplug::SetLogSink(&sink);
  });

  Logger& log = Logger::Instance();
  log.Log("ctor: kNumParams=%d, maxJSStringLength=%d", kNumParams, kMaxJSStringLength);
  log.Log("ctor: %s v%s %s", mPlug.GetProductName(), kPluginVersionText, mPlug.GetAPIString());

  if (mBuild.api == iplug::kAPIAPP) {
    std::call_once(gCrashHandlerOnce, [&log] {
      if (AppCrashHandler::Install())
        log.Log("AppCrashHandler installed (v%s, dump: %s)", kPluginVersionText, AppCrashHandler::DumpPath());
    });
  }
  RunOnceOrSkip(gMidiProbeOnce, "MIDI stack probe", [this] { RunMidiStackProbe(); });

  std::call_once(gDescriptorsOnce, [] { InitParamDescriptors(); });
  mPlug.SetMaxJSStringLength(kMaxJSStringLength);
  mLowerEngine.setLowerTone(true);

  DeclareParams([this](int i) -> iplug::IParam& { return *mPlug.GetParam(i); });

  // Reads each target's controller from the CC map parameters just declared; forced, so every
  // target's memory is reset.
  RebuildCcLookup(true);
  for (int a = 0; a < CcMapState::kNumActions; ++a) {
    mCcMap.actionCc[a].store(-1, std::memory_order_relaxed);
    mCcMap.actionLastValue[a].store(-1, std::memory_order_relaxed);
  }

  // Requested dumps read the declared parameters; when an exit code comes back, the process ends
  // here, before the default map, preferences or ports are loaded.
  if (mBuild.api == iplug::kAPIAPP) {
    const std::optional<int> exitCode =
        WriteRequestedDumps([this](int i) -> const iplug::IParam& { return *mPlug.GetParam(i); });
    if (exitCode)
      std::exit(*exitCode);
  }

  if (!mBuild.fxEdition) {
    LoadDefaultMidiMap();
    // Unforced, so only the targets whose controller the default map changed lose their memory.
    RebuildCcLookup(false);
  }
  mPlug.SetEnableDevTools(false);
  ResetStoredEditorSize();
  LoadUiPrefs();
  ApplyKnobModeFromUiPrefs();
  if (mBuild.api == iplug::kAPIAPP)
    LoadStandaloneMidiPorts();
  if (!mBuild.fxEdition)
    LoadSavedEditorSize();

  mPlug.SetEditorInitFunc([this] { LoadEditorPage(); });
}

double Corvel9Core::Plain(int paramIdx) const
{
  const iplug::IParam* p = mPlug.GetParam(paramIdx);
  return p ? p->Value() : 0.0;
}

double Corvel9Core::Normalized(int paramIdx) const
{
  const iplug::IParam* p = mPlug.GetParam(paramIdx);
  if (!p)
    return 0.0;
  // Constrained first and clamped after, so the result stays in 0..1; a non-finite result becomes
  // 0.
  const double n = p->ToNormalized(p->Constrain(p->Value()));
  return std::isfinite(n) ? std::clamp(n, 0.0, 1.0) : 0.0;
}

double Corvel9Core::EffectiveSampleRate() const
{
  const double sr = mPlug.GetSampleRate();
  // A rate not above 0 counts as 48000, so values divided by it stay finite.
  return sr > 0.0 ? sr : 48000.0;
}

void Corvel9Core::OnParamChange(int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= kNumParams)
    return;
  // Indices from kCcMapBase up to kNumParams are CC map parameters, one per target t: the
  // controller is stored and its knob-mode memory reset, so the next CC starts fresh.
  if (paramIdx >= kCcMapBase) {
    const int t = paramIdx - kCcMapBase;
    mCcMap.ccForTarget[t].store(CcMapState::ControllerFromPlain(Plain(paramIdx)), std::memory_order_relaxed);
    mCcMap.ResetMemory(t);
    return;
  }
  // Only requested here: ProcessBlock compares it with the running factor at the start of a block
  // and prepares the engines there.
  if (paramIdx == kParamOversampling) {
    mRequestedOversampling.store(OversamplingFactor(Plain(paramIdx)), std::memory_order_relaxed);
    return;
  }
  if (paramIdx == kParamPolyphony) {
    const std::int32_t voices = dsp::polyphonyFromChoice(Plain(paramIdx));
    mUpperEngine.setPolyphony(voices);
    mLowerEngine.setPolyphony(voices);
    return;
  }
  if (paramIdx >= kFxSlotBase && paramIdx < kParamFxChainLock) {
    ApplyFxSlotParam(paramIdx);
    return;
  }
  if (paramIdx == kParamFxChainLock)
    return;
  if (paramIdx >= kParamFxBypassBase && paramIdx < kParamFxBypassBase + kNumFxSlots) {
    mRack.setBypass(paramIdx - kParamFxBypassBase, std::trunc(Plain(paramIdx)) != 0.0);
    return;
  }
  // Engine settings are only marked, for the audio thread to apply at the start of its next block;
  // everything else goes straight to ApplyParamToEngines on the calling thread.
  if (TouchesEngines(paramIdx))
    MarkEngineParamPending(paramIdx);
  else
    ApplyParamToEngines(paramIdx);
}

bool Corvel9Core::TouchesEngines(int i)
{
  // The master section's gains, key mode, split point, balance and stereo mode are atomics of
  // the plug-in itself; everything else below the effect slots and the sync switches are engine
  // settings.
  switch (i) {
  case kParamMaster:
  case kParamKeyMode:
  case kParamSplitPoint:
  case kParamBalance:
  case kParamPatchVolume:
  case kParamStereo:
    return false;
  default:
    return i >= 0 && i < kNumSoundParams;
  }
}

// Bit i % 64 of word i / 64, so index 70 sets bit 6 of word 1. Repeated marks before a block
// collapse into one application; release pairs with the acquire exchange that takes the word.
void Corvel9Core::MarkEngineParamPending(int i)
{
  mPendingEngineParams[static_cast<std::size_t>(i) / 64].fetch_or(std::uint64_t{1} << (i % 64),
                                                                  std::memory_order_release);
}

void Corvel9Core::ApplyPendingEngineParams()
{
  for (std::size_t w = 0; w < mPendingEngineParams.size(); ++w) {
    if (mPendingEngineParams[w].load(std::memory_order_relaxed) == 0)
      continue;
    // Taking and clearing the word in one step keeps a mark that arrives during this loop for the
    // next block.
    std::uint64_t bits = mPendingEngineParams[w].exchange(0, std::memory_order_acquire);
    while (bits) {
      // Lowest bit first, then cleared: bits 1010 in word 1 apply parameters 65 and then 67.
      const int b = std::countr_zero(bits);
      bits &= bits - 1;
      ApplyParamToEngines(static_cast<int>(w * 64) + b);
    }
  }
}

void Corvel9Core::ApplyParamToEngines(int i)
{
  // Lower tone, patch and sync parameters go to the lower engine under the matching upper index:
  // one tone block lower, lower by the distance between the patch bases, or 2 lower for the sync
  // pairs.
  const double v = Plain(i);
  if (i == kParamMaster) {
    // dB to gain: -6 dB gives exp(-0.691), about 0.501. The output target is master gain times
    // patch gain, each branch taking the other's stored gain.
    const double g = std::exp(v * kDbToGain);
    mMasterGain.store(g, std::memory_order_relaxed);
    mOutputGain.target.store(g * mPatchGain.load(std::memory_order_relaxed), std::memory_order_relaxed);
  } else if (i == kParamTune) {
    mUpperEngine.setMasterTune(v);
    mLowerEngine.setMasterTune(v);
  } else if (i == kParamDynamicsSens) {
    mUpperEngine.setDynamicsSens(v);
    mLowerEngine.setDynamicsSens(v);
  } else if (i == kParamKeyMode)
    mKeyMode.store(static_cast<int>(v), std::memory_order_relaxed);
  else if (i == kParamSplitPoint)
    mSplitPoint.store(static_cast<int>(v), std::memory_order_relaxed);
  else if (i == kParamBalance) {
    mBalance.store(v, std::memory_order_relaxed);
    mBalanceSmoother.target.store(v, std::memory_order_relaxed);
  } else if (i >= kUpperPatchBase && i < kUpperPatchBase + kPatchBlockSize)
    ApplyPatchParam(i, i, mUpperEngine);
  else if (i >= kUpperToneBase && i < kLowerToneBase)
    ApplyToneParam(i, i, mUpperEngine);
  else if (i >= kLowerToneBase && i < kParamOversampling)
    ApplyToneParam(i, i - kToneBlockSize, mLowerEngine);
  else if (i == kParamPatchVolume) {
    const double g = std::exp(v * kDbToGain);
    mPatchGain.store(g, std::memory_order_relaxed);
    mOutputGain.target.store(g * mMasterGain.load(std::memory_order_relaxed), std::memory_order_relaxed);
  } else if (i == kParamStereo)
    mStereoMode.store(static_cast<int>(v), std::memory_order_relaxed);
  else if (i >= kLowerPatchBase && i < kLowerPatchBase + kPatchBlockSize)
    ApplyPatchParam(i, i - (kLowerPatchBase - kUpperPatchBase), mLowerEngine);
  else if (i == kParamUpperLfoSync || i == kParamUpperLfoSyncDiv)
    ApplyToneParam(i, i, mUpperEngine);
  else if (i == kParamLowerLfoSync || i == kParamLowerLfoSyncDiv)
    ApplyToneParam(i, i - 2, mLowerEngine);
  else if (i == kParamLfo2Sync || i == kParamLfo2SyncDiv)
    ApplyPatchParam(i, i, mUpperEngine);
  else if (i == kParamLowerLfo2Sync || i == kParamLowerLfo2SyncDiv)
    ApplyPatchParam(i, i - 2, mLowerEngine);
}

void Corvel9Core::ApplyPatchParam(int paramIdx, int upperIdx, dsp::ToneEngine& engine)
{
  // The engine gets the real index, its upper-block equivalent and the normalized value.
  engine.applyPatchParameter(paramIdx, upperIdx, Normalized(paramIdx));
}

void Corvel9Core::ApplyToneParam(int paramIdx, int upperIdx, dsp::ToneEngine& engine)
{
  engine.applyToneParameter(paramIdx, upperIdx, Normalized(paramIdx));
}

void Corvel9Core::ApplyFxSlotParam(int paramIdx)
{
  // Each slot takes kFxSlotStride indices: offset 0 is the type and offset k is the slot's value k
  // - 1, so base + 2 x stride + 3 sets value 2 of slot 2.
  const int slot = (paramIdx - kFxSlotBase) / kFxSlotStride;
  const int k = (paramIdx - kFxSlotBase) % kFxSlotStride;
  if (k > 0) {
    mRack.setParam(slot, k - 1, Plain(paramIdx));
    return;
  }
  const double t = std::trunc(Plain(paramIdx));
  const int type = t >= 1.0 && t <= 12.0 ? static_cast<int>(t) : 0;
  // The slot fades itself out, switches and fades the new effect in; the rest of the output
  // keeps sounding. The new effect's memory is made by the effect-memory thread (offline by the
  // audio thread), never here: a host call or page message that sets a type waits for nothing.
  mRack.postSlotType(slot, type);
  mEffectMemory.Wake();
  if (dsp::FxSlot* s = mRack.slot(slot))
    s->resetActive();
  // The slot's current values are sent again, so the new effect starts from them.
  double values[dsp::FxSlot::kValueCount];
  for (int v = 0; v < dsp::FxSlot::kValueCount; ++v)
    values[v] = Plain(FxValueParam(slot, v));
  mRack.setSlotParams(slot, values);
}

void Corvel9Core::ApplyModulation()
{
  // The larger of mod wheel and pressure drives both engines' pressure input.
  const double m = std::max(mModWheel.load(std::memory_order_relaxed), mPressure.load(std::memory_order_relaxed));
  mUpperEngine.setPressure(m);
  mLowerEngine.setPressure(m);
}

void Corvel9Core::ApplyOversampling()
{
  // The engines and the noise run at the oversampled rate, e.g. 4 x 48000 = 192000 Hz; the
  // decimators are reset, so no state from the previous factor reaches the output.
  const double rate = mOversampling * EffectiveSampleRate();
  mUpperEngine.prepare(rate, mOversampling);
  mLowerEngine.prepare(rate, mOversampling);
  mNoiseOsc.prepare(rate);
  mDecimatorL.reset();
  mDecimatorR.reset();
}

void Corvel9Core::requestOutputDuck(double seconds)
{
  const double samples = seconds * mPlug.GetSampleRate();
  // Less than one sample, a rate of 0 and NaN all fail here and request nothing.
  if (!(samples >= 1.0))
    return;
  const int length = samples < 2147483647.0 ? static_cast<int>(samples) : 2147483647;
  int pending = mOutputDuckRequest.load(std::memory_order_relaxed);
  // Only raises the pending length, so overlapping requests keep the longest; 0.05 s at 48000 Hz
  // asks for 2400 samples.
  while (pending < length && !mOutputDuckRequest.compare_exchange_weak(pending, length, std::memory_order_release,
                                                                       std::memory_order_relaxed)) {}
}

int Corvel9Core::FxKnobParamIndex(int paramIdx) const
{
  if (paramIdx < kFxSlotBase || paramIdx >= kParamFxChainLock)
    return -1;
  const int typeIndex = kFxSlotBase + kFxSlotStride * ((paramIdx - kFxSlotBase) / kFxSlotStride);
  const int k = (paramIdx - kFxSlotBase) % kFxSlotStride;
  const double t = std::trunc(Plain(typeIndex));
  // Type 0 passes here, unlike the 1..12 that ApplyFxSlotParam keeps; the type parameter itself
  // has no knob.
  if (k == 0 || !(t >= 0.0 && t <= 12.0))
    return -1;
  std::array<double, dsp::kMaxFxKnobs> values{};
  for (int v = 0; v < dsp::kMaxFxKnobs; ++v)
    values[v] = Normalized(typeIndex + 1 + v);
  // The effect type, the slot's normalized values and the knob number pick the offset; a negative
  // offset means that knob has no parameter.
  const int offset = dsp::FxKnobParamOffset(static_cast<int>(t), values, k - 1);
  return offset < 0 ? -1 : typeIndex + 1 + offset;
}

void Corvel9Core::OnParamChangeUI(int paramIdx, iplug::EParamSource source)
{
  (void)source;
  if (paramIdx < 0 || paramIdx >= kNumParams)
    return;
  // Record for the page: the index as a 32-bit integer, then the plain value as a double.
  iplug::IByteChunk record;
  const std::int32_t idx = paramIdx;
  const double plain = Plain(paramIdx);
  record.Put(&idx);
  record.Put(&plain);
  mPlug.SendArbitraryMsgFromDelegate(kMsgTagParamRealValue, record.Size(), record.GetData());
  // SetParamCc sets this around its own sends, so CC map edits still reach the page but send no
  // MKS echo.
  if (mSuppressMksEcho)
    return;
  SendMksParamEcho(paramIdx);
}

void Corvel9Core::OnParamReset(iplug::EParamSource source)
{
  // Goes through the plug-in's OnParamChange with the source, which dispatches each valid index.
  for (int i = 0; i < kNumParams; ++i)
    mPlug.OnParamChange(i, source);
  mResendAllToUI.store(true, std::memory_order_release);
}

void Corvel9Core::RebuildCcLookup(bool force)
{
  for (int t = 0; t < CcMapState::kNumTargets; ++t) {
    const std::int32_t cc = CcMapState::ControllerFromPlain(Plain(CcMapParam(t)));
    // The exchange returns the previous controller, so memory is reset only where the assignment
    // changed, or for every target when forced.
    const std::int32_t old = mCcMap.ccForTarget[t].exchange(cc, std::memory_order_relaxed);
    if (force || old != cc)
      mCcMap.ResetMemory(t);
  }
}

} // namespace cv9
