// The standalone host's devices, settings, audio callback and timer.
#include "framework/app/IPlugAPPHost.h"

#include "framework/base/EntryGuard.h"
#include "platform/SignalStack.h"

#include <glib.h>

#include <algorithm>
#include <thread>
#include <cstring>
#include <mutex>

namespace iplug {
namespace {

// The one lock of the MIDI input callbacks: one push at a time into the rings, whichever port's
// thread it comes from. Never taken on the audio thread.
std::mutex gMidiCallbackMutex;

// Bytes of a short message by its status byte (running status is not used by the plug-in).
std::size_t ShortMessageSize(std::uint8_t status)
{
  // Channel messages are 3 bytes except program change (0xC) and channel pressure (0xD), which are
  // 2. Among system bytes, 0xF1 and 0xF3 are 2 and 0xF2 is 3. Every other status byte, 0xF0
  // included, sends 1 byte.
  if (status < 0xF0) {
    const int kind = status >> 4;
    return (kind == 0xC || kind == 0xD) ? 2 : 3;
  }
  if (status == 0xF1 || status == 0xF3)
    return 2;
  if (status == 0xF2)
    return 3;
  return 1;
}

gboolean OnTimerSource(gpointer host)
{
  static_cast<IPlugAPPHost*>(host)->OnTimerTick();
  // The source keeps firing until StopTimer removes it.
  return G_SOURCE_CONTINUE;
}

} // namespace

IPlugAPPHost::IPlugAPPHost(std::unique_ptr<IPlugAPP> plug, Devices devices)
    : mPlug(std::move(plug)), mAudioFactory(std::move(devices.audio)), mMidiFactory(std::move(devices.midi)),
      mSettings(devices.settings), mStreamName(std::move(devices.streamName))
{
  // The plug-in is bound to this host for its lifetime; the destructor unbinds it last.
  if (mPlug)
    mPlug->SetHostBinding(this);
}

IPlugAPPHost::~IPlugAPPHost()
{
  // The timer stops first, so no tick runs during teardown. The devices are closed before their
  // objects are destroyed.
  StopTimer();
  ShutdownDevices();
  mMidiOut.reset();
  mMidiIn.reset();
  mAudio.reset();
  if (mPlug)
    mPlug->SetHostBinding(nullptr);
}

void IPlugAPPHost::ShutdownDevices()
{
  {
    // Set under the callbacks' lock: a push already in progress completes first, and every later
    // callback sees Exiting() and returns.
    std::lock_guard<std::mutex> lock(gMidiCallbackMutex);
    mExiting.store(true, std::memory_order_release);
  }
  // Audio closes on every call. MIDI closes only on the first call, because of mShutDown.
  CloseAudio();
  if (mShutDown)
    return;
  mShutDown = true;
  CloseMidiPorts();
}

void IPlugAPPHost::CloseMidiPorts()
{
  // A single try covers all three steps. A throw ends the closing, and it is only logged.
  try {
    CloseMergedMIDIInputs();
    if (mMidiIn)
      mMidiIn->CancelCallback();
    if (mMidiOut)
      mMidiOut->ClosePort();
  } catch (...) {
    FrameworkLog("IPlugAPPHost: exception while closing MIDI (ignored)");
  }
}

void IPlugAPPHost::ReleaseMidi()
{
  CloseMidiPorts();
  mMidiIn.reset();
  mMidiOut.reset();
  // Empty name lists leave the Preferences lists without the released ports.
  mMidiInputDevNames.clear();
  mMidiOutputDevNames.clear();
}

void IPlugAPPHost::RenewMidi()
{
  if (mNoIO)
    return;
  RenewDeviceMidi();
  OnMidiRenewed();
}

void IPlugAPPHost::RenewDeviceMidi()
{
  if (!mMidiFactory)
    return;
  // A system not bound to a server, with both objects alive, only has its ports listed again.
  if (!mMidiFactory->ServerBound() && mMidiIn && mMidiOut) {
    ProbeMidiIO();
    return;
  }
  // A JACK client outlives neither its server nor a restart of it, and RtMidi cannot tell: new
  // objects of the system there is now.
  ReleaseMidi();
  // The factory chooses the system before the objects are created. If creation fails, no ports are
  // listed or selected.
  mMidiFactory->Choose();
  if (!InitMidi())
    return;
  ProbeMidiIO();
  SelectMIDIDevice(kInput, mState.mMidiInDev);
  SelectMIDIDevice(kOutput, mState.mMidiOutDev);
}

void IPlugAPPHost::Init()
{
  // Init opens no audio stream. It reads the settings, creates the backend, lists audio devices
  // and sets up MIDI. Only then are the parameters reset and the plug-in activated.
  if (mPlug)
    mPlug->InitializeFromHost("standalone");
  ReadSettings();
  TryToChangeAudioDriverType();
  ProbeAudioIO();
  InitMidi();
  ProbeMidiIO();
  SelectMIDIDevice(kInput, mState.mMidiInDev);
  SelectMIDIDevice(kOutput, mState.mMidiOutDev);
  if (mPlug) {
    mPlug->OnParamReset(kReset);
    mPlug->OnActivate(true);
  }
}

void IPlugAPPHost::ReadSettings()
{
  if (!mSettings)
    return;
  // Without a folder or a file, mState keeps its defaults.
  if (mSettings->PrepareFolder()) {
    if (const std::optional<std::string> text = mSettings->ReadText()) {
      std::vector<std::string> problems;
      mState = ReadAppStateIni(*text, &problems);
      for (const std::string& p : problems)
        FrameworkLog("ReadSettings: %s", p.c_str());
    }
  }
  // Always written back, so the file is completed with missing keys and its unusable values are
  // replaced by defaults.
  UpdateINI();
}

void IPlugAPPHost::UpdateINI()
{
  if (mSettings)
    mSettings->WriteText(WriteAppStateIni(mState));
}

void IPlugAPPHost::TryToChangeAudioDriverType()
{
  // Device indexes belong to the old backend, so the stream is closed and the list cleared before
  // a new backend is created.
  CloseAudio();
  mAudio.reset();
  mAudioDevices.clear();
  if (mNoIO || !mAudioFactory)
    return;
  std::string error;
  mAudio = mAudioFactory(mState.mAudioDriverType, error);
  if (!mAudio)
    FrameworkLog("TryToChangeAudioDriverType: %s FAILED: %s", AudioDriverTypeName(mState.mAudioDriverType),
                 error.c_str());
}

void IPlugAPPHost::ProbeAudioIO()
{
  mAudioDevices.clear();
  if (!mAudio)
    return;
  std::string error;
  mAudioDevices = mAudio->ProbeDevices(error);
  if (!error.empty())
    FrameworkLog("ProbeAudioIO: FAILED: %s", error.c_str());
  for (std::size_t i = 0; i < mAudioDevices.size(); ++i) {
    const AudioDeviceInfo& d = mAudioDevices[i];
    FrameworkLog("ProbeAudioIO: %s[%zu] = '%s' (in %u, out %u)", AudioDriverTypeName(mState.mAudioDriverType), i,
                 d.name.c_str(), d.inputChannels, d.outputChannels);
  }
}

int IPlugAPPHost::FindAudioDevice(const std::string& name, ERoute direction) const
{
  for (std::size_t i = 0; i < mAudioDevices.size(); ++i) {
    const AudioDeviceInfo& d = mAudioDevices[i];
    const unsigned channels = direction == kInput ? d.inputChannels : d.outputChannels;
    // The name must match exactly, and the device must have channels in that direction. The first
    // such device wins.
    if (channels > 0 && d.name == name)
      return static_cast<int>(i);
  }
  return -1;
}

// For example, devices A (out 2), B (in 2, out 2, default output) and C (in 2) give output 1 (B)
// and input 1 (B, the first one with inputs). If no device has channels in that direction, the
// answer is -1.
int IPlugAPPHost::DefaultAudioDevice(ERoute direction) const
{
  int first = -1;
  for (std::size_t i = 0; i < mAudioDevices.size(); ++i) {
    const AudioDeviceInfo& d = mAudioDevices[i];
    if ((direction == kInput ? d.inputChannels : d.outputChannels) == 0)
      continue;
    if (direction == kInput ? d.isDefaultInput : d.isDefaultOutput)
      return static_cast<int>(i);
    if (first < 0)
      first = static_cast<int>(i);
  }
  return first;
}

bool IPlugAPPHost::ResolveAudioDevice(std::string& name, ERoute direction, int& index)
{
  index = FindAudioDevice(name, direction);
  if (index >= 0)
    return true;
  index = DefaultAudioDevice(direction);
  const char* which = direction == kInput ? "input" : "output";
  if (index < 0) {
    FrameworkLog("TryToChangeAudio: %s device '%s' not found and no default %s device", which, name.c_str(), which);
    return false;
  }
  FrameworkLog("TryToChangeAudio: %s device '%s' not found, using the default '%s'", which, name.c_str(),
               mAudioDevices[index].name.c_str());
  // The stored name is replaced with the fallback's name, so the settings then name the device
  // actually used.
  name = mAudioDevices[index].name;
  return true;
}

bool IPlugAPPHost::TryToChangeAudio()
{
  if (mNoIO)
    return true;
  CloseAudio();
  if (!mAudio || !mPlug) {
    OnAudioSettingsError();
    return false;
  }
  ProbeAudioIO();
  const int nIn = mPlug->NInChannels();
  const int nOut = mPlug->NOutChannels();
  const AppState before = mState;
  int inIndex = -1;
  int outIndex = -1;
  // The output is resolved first. The input is resolved only when the plug-in has inputs, and
  // never after the output failed.
  const bool found = ResolveAudioDevice(mState.mAudioOutDev, kOutput, outIndex) &&
                     (nIn == 0 || ResolveAudioDevice(mState.mAudioInDev, kInput, inIndex));
  if (found) {
    const std::vector<unsigned>& rates = mAudioDevices[outIndex].sampleRates;
    const unsigned stored = static_cast<unsigned>(mState.mAudioSR);
    // For example, a stored 96000 on a device offering {44100, 48000} with preferred 48000 becomes
    // 48000. If the preferred rate is not offered, the first offered rate is used. An empty list
    // keeps the stored rate.
    if (!rates.empty() && std::find(rates.begin(), rates.end(), stored) == rates.end()) {
      const unsigned preferred = mAudioDevices[outIndex].preferredSampleRate;
      const unsigned rate = std::find(rates.begin(), rates.end(), preferred) != rates.end() ? preferred : rates.front();
      FrameworkLog("TryToChangeAudio: '%s' does not offer %u Hz, using %u Hz", mAudioDevices[outIndex].name.c_str(),
                   stored, rate);
      mState.mAudioSR = static_cast<int>(rate);
    }
  }
  // The file is written whenever resolution changed a name or the rate, even when opening then
  // fails.
  if (!(mState == before))
    UpdateINI();
  if (!found) {
    OnAudioSettingsError();
    return false;
  }

  // The plug-in is set up for the adapter's 64-frame blocks, whatever buffer size the driver
  // chooses.
  mPlug->SetupProcessing(mState.mAudioSR, FixedBlockAdapter::kBlockSize);
  mPlug->OnReset();
  mAdapter.Reset(nIn, nOut);

  AudioStreamRequest request;
  request.outputDevice = outIndex;
  request.nOutputChannels = static_cast<unsigned>(nOut);
  // The stored channel is 1-based, so out1=3 starts the stream at device channel 2. It runs for
  // nOut channels from there, and out2 and in2 are not consulted.
  request.outputFirstChannel = static_cast<unsigned>(mState.mAudioOutChanL - 1);
  if (nIn > 0) {
    request.inputDevice = inIndex;
    request.nInputChannels = static_cast<unsigned>(nIn);
    request.inputFirstChannel = static_cast<unsigned>(mState.mAudioInChanL - 1);
  }
  request.sampleRate = static_cast<unsigned>(mState.mAudioSR);
  request.bufferFrames = static_cast<unsigned>(mState.mBufferSize);
  request.streamName = mStreamName;
  std::string error;
  unsigned frames = 0;
  // On failure the stream rate stays 0 from CloseAudio, so CheckStreamLoss does not treat it as a
  // lost stream.
  if (!mAudio->OpenStream(request, *this, frames, error)) {
    FrameworkLog("TryToChangeAudio: FAILED to open %s '%s' at %d Hz: %s", AudioDriverTypeName(mState.mAudioDriverType),
                 mState.mAudioOutDev.c_str(), mState.mAudioSR, error.c_str());
    return false;
  }
  // A nonzero rate marks a stream this host opened. mActiveState keeps the settings that opened
  // it, for CheckStreamLoss.
  mStreamSampleRate = request.sampleRate;
  mStreamBufferFrames = frames;
  mActiveState = mState;
  FrameworkLog("TryToChangeAudio: %s out='%s'%s%s%s at %d Hz, %u frames per callback",
               AudioDriverTypeName(mState.mAudioDriverType), mState.mAudioOutDev.c_str(), nIn > 0 ? " in='" : "",
               nIn > 0 ? mState.mAudioInDev.c_str() : "", nIn > 0 ? "'" : "", mState.mAudioSR, frames);
  return true;
}

void IPlugAPPHost::CloseAudio()
{
  if (mAudio && mAudio->IsStreamOpen())
    mAudio->CloseStream();
  mStreamSampleRate = 0;
  mStreamBufferFrames = 0;
}

bool IPlugAPPHost::InitMidi()
{
  if (mNoIO)
    return true;
  if (!mMidiFactory) {
    FrameworkLog("InitMidi: RtMidiIn creation FAILED: %s", "no MIDI devices");
    return false;
  }
  try {
    // A throw from creation is logged and answered false; it does not leave InitMidi.
    mMidiIn = mMidiFactory->CreateIn("RtMidi Input Client", kMidiInQueueSize);
  } catch (const std::exception& e) {
    FrameworkLog("InitMidi: RtMidiIn creation FAILED: %s", e.what());
    return false;
  }
  try {
    mMidiOut = mMidiFactory->CreateOut("RtMidi Output Client");
  } catch (const std::exception& e) {
    FrameworkLog("InitMidi: RtMidiOut creation FAILED: %s", e.what());
    return false;
  }
  try {
    mMidiIn->SetCallback(&MIDICallback, this);
    mMidiIn->IgnoreTypes(false, true, false);
  } catch (const std::exception& e) {
    FrameworkLog("InitMidi: callback FAILED: %s", e.what());
    return false;
  }
  FrameworkLog("InitMidi: OK");
  return true;
}

void IPlugAPPHost::ProbeMidiIO()
{
  if (!mMidiIn || !mMidiOut) {
    FrameworkLog("ProbeMidiIO: skipped (midi in=%d out=%d)", mMidiIn ? 1 : 0, mMidiOut ? 1 : 0);
    return;
  }
  // The fixed choices come first, so input port i is listed at index i+2 and output port i at
  // index i+1.
  mMidiInputDevNames = {"off", "all inputs (merged)"};
  mMidiOutputDevNames = {"off"};
  struct Side {
    const char* tag;
    std::vector<std::string>& names;
    std::function<unsigned()> count;
    std::function<std::string(unsigned)> name;
  };
  Side sides[] = {
      {"in", mMidiInputDevNames, [this] { return mMidiIn->PortCount(); },
       [this](unsigned i) { return mMidiIn->PortName(i); }},
      {"out", mMidiOutputDevNames, [this] { return mMidiOut->PortCount(); },
       [this](unsigned i) { return mMidiOut->PortName(i); }},
  };
  for (Side& side : sides) {
    unsigned count = 0;
    // A failed count leaves the side with only its fixed entries.
    try {
      count = side.count();
    } catch (const std::exception& e) {
      FrameworkLog("ProbeMidiIO: %s getPortCount failed: %s", side.tag, e.what());
    }
    for (unsigned i = 0; i < count; ++i) {
      try {
        // A port whose name fails is left out, which shifts the later ports' positions in the
        // list.
        side.names.push_back(side.name(i));
        FrameworkLog("ProbeMidiIO: %s[%u] = '%s'", side.tag, i, side.names.back().c_str());
      } catch (const std::exception& e) {
        FrameworkLog("ProbeMidiIO: %s[%u] getPortName failed: %s", side.tag, i, e.what());
      } catch (...) {
        FrameworkLog("ProbeMidiIO: %s[%u] getPortName failed (unknown exception)", side.tag, i);
      }
    }
  }
}

void IPlugAPPHost::MIDICallback(double timeStamp, const std::uint8_t* bytes, std::size_t size, void* user)
{
  (void)timeStamp;
  // The MIDI library's input thread runs our code from here on.
  cv9::platform::UseThreadSignalStack();
  RunGuarded("Standalone", "MIDI input", [&] {
    auto* host = static_cast<IPlugAPPHost*>(user);
    std::lock_guard<std::mutex> lock(gMidiCallbackMutex);
    // The lock is taken before Exiting() is read, which pairs with ShutdownDevices setting the
    // flag under the same lock.
    if (!host || !bytes || size == 0 || host->Exiting())
      return;
    // Up to 3 bytes form a short message, with missing data bytes set to 0. Longer messages up to
    // kSysExDataMaxBytes go whole to the SysEx ring. Longer ones are dropped.
    if (size <= 3) {
      IMidiMsg msg;
      msg.mStatus = bytes[0];
      msg.mData1 = size > 1 ? bytes[1] : 0;
      msg.mData2 = size > 2 ? bytes[2] : 0;
      host->mMidiMsgsFromCallback.Push(msg);
    } else if (size <= static_cast<std::size_t>(kSysExDataMaxBytes)) {
      SysExData data;
      data.mSize = static_cast<std::int32_t>(size);
      std::memcpy(data.mData, bytes, size);
      host->mSysExMsgsFromCallback.Push(data);
    }
  });
}

void IPlugAPPHost::ProcessAudio(const double* input, int nInputChannels, double* output, int nOutputChannels,
                                int nFrames)
{
  // The driver's thread, at its first callback (or a new thread's): the stack made beforehand,
  // since the audio thread allocates nothing.
  if (const std::thread::id self = std::this_thread::get_id(); self != mSignalStackThread) {
    mAudioSignalStack.Use();
    // The thread is remembered, so Use runs once for each new audio thread and not at every
    // callback.
    mSignalStackThread = self;
  }
  // The audio thread logs nothing: a failed block is silence.
  const GuardedFailure failure =
      RunGuardedSilently([&] { mAdapter.Process(input, nInputChannels, output, nOutputChannels, nFrames, *this); });
  // The product is taken in ptrdiff_t, so nFrames * channels does not overflow int. If output is
  // null, nothing is written.
  if (failure != GuardedFailure::kNone && output)
    std::fill(output, output + static_cast<std::ptrdiff_t>(nFrames) * nOutputChannels, 0.0);
}

void IPlugAPPHost::ProcessFixedBlock(double* const* inputs, double* const* outputs)
{
  int n = 0;
  IMidiMsg msg;
  // Short messages go first and SysEx after, each up to its capacity. Messages left in the rings
  // wait for the next block. mBlockEvents must hold both capacities together.
  while (n < kMidiMsgCapacity && mMidiMsgsFromCallback.Pop(msg))
    mBlockEvents[n++] = BlockEvent::Midi(msg);
  for (int s = 0; s < kSysExCapacity && mSysExMsgsFromCallback.Pop(mBlockSysEx[s]); ++s) {
    ISysEx sysEx;
    // The event points into mBlockSysEx[s], which the next block overwrites.
    sysEx.mData = mBlockSysEx[s].mData;
    sysEx.mSize = mBlockSysEx[s].mSize;
    mBlockEvents[n++] = BlockEvent::SysEx(sysEx);
  }
  mPlug->ProcessHostBlock(std::span<BlockEvent>(mBlockEvents.data(), static_cast<std::size_t>(n)),
                          const_cast<sample**>(inputs), const_cast<sample**>(outputs), FixedBlockAdapter::kBlockSize);
}

bool IPlugAPPHost::SendSysExOut(const ISysEx& msg)
{
  // Queued short messages go out first, so they keep their place before the SysEx. The flush
  // happens even when the SysEx itself is rejected.
  FlushMidiOut();
  if (!msg.mData || msg.mSize <= 0)
    return false;
  return SendMidiOutBytes(msg.mData, static_cast<std::size_t>(msg.mSize));
}

void IPlugAPPHost::FlushMidiOut()
{
  IMidiMsg msg;
  while (mMidiOutQueue.Pop(msg)) {
    const std::uint8_t bytes[3] = {msg.mStatus, msg.mData1, msg.mData2};
    // Only the status's size is sent; for a program change, 2 of the 3 bytes.
    SendMidiOutBytes(bytes, ShortMessageSize(msg.mStatus));
  }
}

bool IPlugAPPHost::SendMidiOutBytes(const std::uint8_t* bytes, std::size_t size)
{
  // The answer is false when there is no output object, the port is closed, or sending throws.
  if (!mMidiOut)
    return false;
  try {
    if (!mMidiOut->IsPortOpen())
      return false;
    mMidiOut->SendMessage(bytes, size);
    return true;
  } catch (const std::exception& e) {
    mSendFailureLog.Log(0, "SendMidiOut: FAILED: %s (further failures not logged)", e.what());
  }
  return false;
}

void IPlugAPPHost::CheckStreamLoss()
{
  // RtAudio closes a JACK stream itself when the server shuts the client down, and says so only on
  // standard error: a stream we opened and did not close is gone, and the program would idle
  // silently.
  if (mStreamSampleRate == 0 || !mAudio || mAudio->IsStreamOpen())
    return;
  FrameworkLog("Audio: the %s stream to '%s' ended by itself (its server went away); Apply in Preferences opens "
               "it again",
               AudioDriverTypeName(mActiveState.mAudioDriverType), mActiveState.mAudioOutDev.c_str());
  // Zeroed so the loss is reported once. The next report needs a stream opened again.
  mStreamSampleRate = 0;
  mStreamBufferFrames = 0;
  // The MIDI ports of a JACK server that went away are dead too; they leave the lists.
  if (mActiveState.mAudioDriverType == kDriverJack && mMidiFactory && mMidiFactory->ServerBound() &&
      (mMidiIn || mMidiOut)) {
    ReleaseMidi();
    FrameworkLog("MIDI: the ports of the JACK server that went away are closed; Apply in Preferences lists and "
                 "opens them again");
  }
  // Only a JACK loss is reported as a lost server. The settings error is reported for every
  // driver.
  if (mActiveState.mAudioDriverType == kDriverJack)
    OnJackServerLost();
  OnAudioSettingsError();
}

void IPlugAPPHost::OnTimerTick()
{
  // All steps share one guard, so a throw skips the rest of that tick. The next tick runs them
  // again.
  RunGuarded("Standalone", "idle timer", [&] {
    CheckStreamLoss();
    FlushMidiOut();
    if (mPlug)
      mPlug->OnTimer();
    if (!mNoIO)
      OnMidiTick();
  });
}

void IPlugAPPHost::StartTimer()
{
  // Only one source exists at a time. StopTimer zeroes the id, which lets a later StartTimer add a
  // new one.
  if (mTimerId == 0)
    mTimerId = g_timeout_add(kTimerPeriodMs, &OnTimerSource, this);
}

void IPlugAPPHost::StopTimer()
{
  if (mTimerId != 0)
    g_source_remove(mTimerId);
  mTimerId = 0;
}

} // namespace iplug
