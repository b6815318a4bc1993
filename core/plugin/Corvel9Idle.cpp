// The 20 ms idle tick on the UI thread: where every hand-over from the audio thread and the MKS-80
// ends, in a fixed order, and where the page's meters and performance displays are refreshed.
#include "core/plugin/Corvel9Core.h"

#include <array>
#include <cmath>

#include "io/Logger.h"
#include "params/ParamIndex.h"

namespace cv9 {

namespace {
constexpr float kMeterFloorDb = -60.f;
constexpr float kMeterDecay = 0.93f;

// The peak before the decay, in dB, and the decayed peak stored. When the audio thread raises the
// peak in between, the exchange fails and is retried: the raised value is returned and decayed.
float TakeMeter(std::atomic<float>& peak)
{
  float p = peak.load(std::memory_order_relaxed);
  while (!peak.compare_exchange_weak(p, p * kMeterDecay, std::memory_order_relaxed)) {}
  if (!(p > 0.f))
    return kMeterFloorDb;
  return std::max(kMeterFloorDb, 20.f * std::log10(p));
}
} // namespace

void Corvel9Core::OnIdle()
{
  // An effect type's memory is the effect-memory thread's work; only an instance whose thread
  // could not start has it made here.
  if (!mEffectMemory.Running())
    mRack.provide();
  if (mBuild.api == iplug::kAPIVST3)
    PollParentWindowSize();
  IdleResendAll();
  IdleRestorePorts();
  IdleReconnectPorts();
  PollDirectMidiIn();
  HostSysExFallback();
  IdleApplySysExParams();
  IdleSendCcEchoes();
  ApplyLearnCaptures();
  if (!mBuild.fxEdition) {
    int steps = 0;
    std::int32_t step = 0;
    while (mPatchStepQueue.Pop(step))
      steps += step;
    if (steps != 0) {
      // A controller stepped the patch: the host hears of the new values as the processor's changes.
      const iplug::IPlugAPIBase::ChangesFromProcessor fromProcessor(mPlug);
      StepPatch(steps);
    }
  }
  IdleSendHandshakeReplies();
  IdleAnswerWaitingSave();
  RunBulkDumpExchange();
  IdleSendMeters();
  if (!mBuild.fxEdition) {
    WatchEditorResize();
    SaveWindowStateIfDue(false);
  }
}

void Corvel9Core::IdleResendAll()
{
  if (!mResendAllToUI.exchange(false, std::memory_order_acq_rel))
    return;
  mSuppressMksEcho = true;
  for (int i = 0; i < kNumParams; ++i)
    mPlug.SendParameterValueFromDelegate(i, Normalized(i), true);
  mSuppressMksEcho = false;
}

void Corvel9Core::IdleRestorePorts()
{
  if (!mMidiPortRestorePending)
    return;
  mMidiPortRestorePending = false;
  bool inOpen = false;
  bool outOpen = false;
  RestoreMidiPorts(mRestoreInName, mRestoreOutName, inOpen, outOpen);
  Logger::Instance().Log("MidiPortRestore: in='%s' -> open=%d, out='%s' -> open=%d", mRestoreInName.c_str(),
                         inOpen ? 1 : 0, mRestoreOutName.c_str(), outOpen ? 1 : 0);
  if (mBuild.api == iplug::kAPIAPP)
    RememberRestoredPorts();
  SendMidiPortList("", "");
}

void Corvel9Core::IdleReconnectPorts()
{
  if (mPortCheck.Due())
    CheckHardwarePorts();
}

void Corvel9Core::IdleApplySysExParams()
{
  // Controller 31 and the MKS-80 arrive with a block (or on the MKS-80's own port, polled here):
  // the host hears of their values as the processor's changes, not as edits.
  const iplug::IPlugAPIBase::ChangesFromProcessor fromProcessor(mPlug);
  mSuppressMksEcho = true;
  mks::ParamChange change;
  const auto apply = [this](const mks::ParamChange& c) {
    if (c.paramIndex < 0 || c.paramIndex >= kNumParams)
      return;
    mPlug.SendParameterValueFromUI(c.paramIndex, c.normalizedValue);
    mPlug.SendParameterValueFromDelegate(c.paramIndex, c.normalizedValue, true);
  };
  // Controller 31 from the audio thread first, then the MKS-80's own changes.
  while (mBendRangeQueue.Pop(change))
    apply(change);
  while (mSysExParamQueue.Pop(change))
    apply(change);
  mSuppressMksEcho = false;
}

void Corvel9Core::IdleSendCcEchoes()
{
  // The latest value per sound parameter, sent in ascending order.
  std::array<double, kNumSoundParams> latest{};
  std::array<bool, kNumSoundParams> present{};
  bool any = false;
  CcEcho echo{};
  while (mCcEchoQueue.Pop(echo)) {
    if (echo.paramIdx < 0 || echo.paramIdx >= kNumSoundParams)
      continue;
    latest[echo.paramIdx] = echo.normalized;
    present[echo.paramIdx] = true;
    any = true;
  }
  if (!any)
    return;
  mSuppressMksEcho = true;
  for (int i = 0; i < kNumSoundParams; ++i)
    if (present[i])
      mPlug.SendParameterValueFromDelegate(i, latest[i], true);
  mSuppressMksEcho = false;
}

void Corvel9Core::IdleSendHandshakeReplies()
{
  HandshakeReply reply{};
  while (mHandshakeReplyQueue.Pop(reply)) {
    if (reply.code != 0x43 && reply.code != 0x4E && reply.code != 0x4F)
      continue;
    const std::uint8_t bytes[6] = {0xF0, 0x41, reply.code, static_cast<std::uint8_t>(reply.unit & 0x0F), 0x20, 0xF7};
    SendMks80Sysex(bytes, 6);
  }
}

void Corvel9Core::IdleSendMeters()
{
  mPlug.SendControlValueFromDelegate(kCtrlTagOutMeterL, TakeMeter(mPeakL));
  mPlug.SendControlValueFromDelegate(kCtrlTagOutMeterR, TakeMeter(mPeakR));
  mPlug.SendControlValueFromDelegate(kCtrlTagPitchBend, (mPitchBend.load(std::memory_order_relaxed) + 1.0) * 0.5);
  mPlug.SendControlValueFromDelegate(kCtrlTagModWheel, mModWheel.load(std::memory_order_relaxed));
  mPlug.SendControlValueFromDelegate(kCtrlTagPerfVolume, mPerfVolume.load(std::memory_order_relaxed));
  mPlug.SendControlValueFromDelegate(kCtrlTagHostTempo, mPlug.GetTempo() / 1000.0);
}

} // namespace cv9
