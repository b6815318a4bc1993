// The standalone host: it owns the plug-in, opens one audio stream and the MIDI devices, keeps the
// device settings in "settings.ini", feeds the plug-in in blocks of exactly 64 frames and runs its
// 20 ms timer on the GLib main loop. A program derives from it to choose its MIDI inputs
// (SelectMIDIDevice and the closing of what it opened).
//
// Threads: everything runs on the UI thread except ProcessAudio (the device's audio thread) and
// MIDICallback (each input port's own thread). The input callbacks take one process-wide mutex
// and push into two fixed rings that the audio thread drains before each block; the plug-in's MIDI
// output goes the other way through one ring that the UI thread sends from.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/AppState.h"
#include "framework/app/AudioBackend.h"
#include "framework/app/FixedBlockAdapter.h"
#include "framework/app/MidiDevices.h"
#include "framework/base/FrameworkLog.h"
#include "framework/base/IPlugQueue.h"
#include "framework/formats/IPlugAPP.h"
#include "framework/plugin/BlockDriver.h"
#include "framework/plugin/IHostBinding.h"
#include "platform/SignalStack.h"

namespace iplug {

// Where "settings.ini" lives; the program supplies it (a folder on disk, or a test's memory).
class IAppSettingsStore {
public:
  virtual ~IAppSettingsStore() = default;
  // Creates the settings folder when it is missing; true when it existed already.
  virtual bool PrepareFolder() = 0;
  // The file's text; nullopt when there is no file or it could not be read (the store logs why).
  virtual std::optional<std::string> ReadText() = 0;
  // Replaces the file; false when it could not be written (the store logs why).
  virtual bool WriteText(const std::string& text) = 0;
};

class IPlugAPPHost : public IHostBinding, private IAudioSink, private IFixedBlockProcessor {
public:
  enum ERoute { kInput = 0, kOutput = 1 };

  static constexpr int kMidiMsgCapacity = 32;
  static constexpr int kSysExCapacity = 4;
  static constexpr int kMidiOutCapacity = 256;
  static constexpr unsigned kMidiInQueueSize = 100;
  static constexpr int kTimerPeriodMs = IPlugAPIBase::kTimerPeriodMs;

  struct Devices {
    // Creates the audio object of a driver type; empty: no audio at all.
    AudioBackendFactory audio;
    // Creates the MIDI port objects; null: no MIDI at all.
    std::unique_ptr<IMidiDeviceFactory> midi;
    // Must outlive the host.
    IAppSettingsStore* settings = nullptr;
    // The audio client's name where the driver has one.
    std::string streamName;
  };

  IPlugAPPHost(std::unique_ptr<IPlugAPP> plug, Devices devices);
  ~IPlugAPPHost() override;
  IPlugAPPHost(const IPlugAPPHost&) = delete;
  IPlugAPPHost& operator=(const IPlugAPPHost&) = delete;

  IPlugAPP* GetPlug() const { return mPlug.get(); }

  // No device object is created at all while set (set before Init).
  void SetNoIO(bool noIO) { mNoIO = noIO; }
  bool NoIO() const { return mNoIO; }

  // The start-up: introduces the host as "standalone", reads the settings, creates the audio
  // object and lists its devices, creates the MIDI objects and lists their ports, selects the
  // stored MIDI input and output, resets the parameters and activates the plug-in. The stream is
  // started by TryToChangeAudio afterwards. The selections' results are not used.
  void Init();

  // Reads "settings.ini" into mState (a new settings folder is created and nothing is read), then
  // writes the whole file back.
  void ReadSettings();
  // Writes the whole file from mState.
  void UpdateINI();

  // Closes the stream and creates the audio object of mState's driver type (none under NoIO).
  void TryToChangeAudioDriverType();
  // Lists the devices of the current audio object.
  void ProbeAudioIO();
  // (Re)starts the stream with mState; true when it runs (and always under NoIO). A stored device
  // or rate the driver does not offer is replaced by the driver's default and written.
  bool TryToChangeAudio();
  void CloseAudio();
  bool AudioRunning() const { return mAudio && mAudio->IsStreamOpen(); }

  // Creates the primary MIDI input (its port stays closed; it lists ports) and the MIDI output.
  bool InitMidi();
  // Rebuilds the MIDI port name lists.
  void ProbeMidiIO();
  // Opening Preferences and Apply: with a server-bound MIDI system (JACK, or none usable so far)
  // every port is closed, the system chosen again, the objects made afresh, the ports listed and
  // the stored input and output reopened by name; otherwise the ports are listed again. Then
  // OnMidiRenewed. Nothing under NoIO.
  void RenewMidi();
  virtual bool SelectMIDIDevice(ERoute direction, const std::string& name) = 0;

  // What the Preferences dialog shows.
  const std::vector<AudioDeviceInfo>& AudioDevices() const { return mAudioDevices; }
  const std::vector<std::string>& MidiInputNames() const { return mMidiInputDevNames; }
  const std::vector<std::string>& MidiOutputNames() const { return mMidiOutputDevNames; }
  // The stream's actual rate and callback size; 0 while stopped.
  unsigned StreamSampleRate() const { return mStreamSampleRate; }
  unsigned StreamBufferFrames() const { return mStreamBufferFrames; }
  int StreamLatency() const { return mAdapter.Latency(); }

  // UI thread, every kTimerPeriodMs: notices a stream that ended without us (its server went away:
  // logged once and told through OnAudioSettingsError; a JACK stream takes the server-bound MIDI
  // ports with it, closed and out of the lists until RenewMidi), sends the plug-in's queued MIDI
  // output, then runs the plug-in's timer (its queues and OnIdle). Never throws: a failure is
  // logged.
  void OnTimerTick();
  // The GLib timer that calls OnTimerTick.
  void StartTimer();
  void StopTimer();

  // Every open input calls this on its own thread, with the host as user data.
  static void MIDICallback(double timeStamp, const std::uint8_t* bytes, std::size_t size, void* host);
  bool Exiting() const { return mExiting.load(std::memory_order_acquire); }

  // --- IHostBinding.
  void InformHostOfParamChange(int, double) override {}
  void BeginInformHostOfParamChange(int) override {}
  void EndInformHostOfParamChange(int) override {}
  void ParametersDirty() override {}
  // The program sizes its own window; the plug-in's editor does that through its window system.
  bool ResizeView(int, int) override { return false; }
  // Audio thread: onto the MIDI-out ring (dropped when full).
  bool SendMidiOut(const IMidiMsg& msg) override { return mMidiOutQueue.Push(msg); }
  // UI thread: what the ring holds first, then the SysEx, so the order is kept; false when no
  // output port is open or the port refused it.
  bool SendSysExOut(const ISysEx& msg) override;

  // The settings now, when the Preferences dialog opened, and those the stream was started with.
  AppState mState;
  AppState mTempState;
  AppState mActiveState;

protected:
  // Sets the exiting flag (callbacks push nothing from now on), closes audio, then MIDI. Safe to
  // call twice; the derived host calls it first in its destructor.
  void ShutdownDevices();
  // Closes every input the derived host opened (may throw; the shutdown logs it).
  virtual void CloseMergedMIDIInputs() {}
  // The stored devices cannot be used and the driver has no default device either.
  virtual void OnAudioSettingsError() {}
  // RenewMidi has run, and a JACK stream ended because its server went away: a derived host
  // passes these on to MIDI ports of its own on the same system.
  virtual void OnMidiRenewed() {}
  virtual void OnJackServerLost() {}
  // Every timer tick, after the plug-in's: a derived host looks after the MIDI devices it opened
  // (never on the audio thread).
  virtual void OnMidiTick() {}

  IMidiDeviceFactory* MidiFactory() const { return mMidiFactory.get(); }
  // Sends what the MIDI-out ring holds to the output port (UI thread).
  void FlushMidiOut();

  std::unique_ptr<IMidiInPort> mMidiIn;
  std::unique_ptr<IMidiOutPort> mMidiOut;
  std::vector<std::string> mMidiInputDevNames;
  std::vector<std::string> mMidiOutputDevNames;

private:
  void ProcessAudio(const double* input, int nInputChannels, double* output, int nOutputChannels, int nFrames) override;
  void ProcessFixedBlock(double* const* inputs, double* const* outputs) override;
  // Index of the device called `name` that has channels in that direction, else -1.
  int FindAudioDevice(const std::string& name, ERoute direction) const;
  int DefaultAudioDevice(ERoute direction) const;
  bool ResolveAudioDevice(std::string& name, ERoute direction, int& index);
  bool SendMidiOutBytes(const std::uint8_t* bytes, std::size_t size);
  void CheckStreamLoss();
  // RenewMidi's work on the host's own MIDI objects.
  void RenewDeviceMidi();
  // Closes every MIDI port (logged, never throws).
  void CloseMidiPorts();
  // Closes every MIDI port, drops the MIDI objects and empties the port lists.
  void ReleaseMidi();

  // Declared first so that the plug-in is deleted last.
  std::unique_ptr<IPlugAPP> mPlug;
  AudioBackendFactory mAudioFactory;
  std::unique_ptr<IMidiDeviceFactory> mMidiFactory;
  IAppSettingsStore* mSettings;
  std::string mStreamName;
  bool mNoIO = false;
  bool mShutDown = false;

  std::unique_ptr<IAudioBackend> mAudio;
  std::vector<AudioDeviceInfo> mAudioDevices;
  unsigned mStreamSampleRate = 0;
  unsigned mStreamBufferFrames = 0;
  unsigned mTimerId = 0;

  // Audio thread state.
  FixedBlockAdapter mAdapter;
  // The audio thread's alternate signal stack, taken at its first callback (audio thread only).
  cv9::platform::SignalStack mAudioSignalStack;
  std::thread::id mSignalStackThread;
  std::array<BlockEvent, kMidiMsgCapacity + kSysExCapacity> mBlockEvents{};
  std::array<SysExData, kSysExCapacity> mBlockSysEx{};

  std::atomic<bool> mExiting{false};
  IPlugQueue<IMidiMsg> mMidiMsgsFromCallback{kMidiMsgCapacity};
  IPlugQueue<SysExData> mSysExMsgsFromCallback{kSysExCapacity};
  IPlugQueue<IMidiMsg> mMidiOutQueue{kMidiOutCapacity};
  OncePerKindLog mSendFailureLog;
};

} // namespace iplug
