// Fakes of the standalone host's devices: a MIDI system whose ports a test names, fails and feeds,
// an audio driver whose callbacks a test runs, and an in-memory "settings.ini". Used by the tests
// of the framework's host and of the program's own host.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/app/AudioBackend.h"
#include "framework/app/IPlugAPPHost.h"
#include "framework/app/MidiDevices.h"

namespace iplug::test {

class FakeMidiIn;

// The ports of a fake MIDI system and what was done with them. Failures are thrown as
// std::runtime_error with the text given.
class FakeMidiSystem {
public:
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;

  // Creation of the next input or output objects throws this text.
  std::optional<std::string> failCreateIn;
  std::optional<std::string> failCreateOut;
  // Opening one of these port names throws "port busy".
  std::set<std::string> busyPorts;
  // Reading one of these list positions throws "name unreadable".
  std::set<unsigned> unreadableInputs;
  // PortCount throws.
  bool failListing = false;
  // ClosePort throws.
  bool failClose = false;
  // What the factory answers to ServerBound (a JACK system), and how often it chose again.
  bool serverBound = false;
  int choices = 0;

  // Every input object alive, in order of creation.
  std::vector<FakeMidiIn*> liveInputs;
  int inputsCreated = 0;
  int outputsCreated = 0;
  // (port name, bytes) of every message sent, in order.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sent;

  // The alive input objects whose port is open on `name`.
  std::vector<FakeMidiIn*> OpenInputsOn(const std::string& name) const;
  // Sends bytes to every callback of an open input on `name` that is still connected to it, on the
  // calling thread.
  void Deliver(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  // The device leaves, as on JACK or ALSA: its port leaves the list and the inputs open on it stay
  // open without a connection, also after it is listed again.
  void Unplug(const std::string& name);
};

class FakeMidiIn : public IMidiInPort {
public:
  FakeMidiIn(FakeMidiSystem& system, std::string client);
  ~FakeMidiIn() override;

  unsigned PortCount() override;
  std::string PortName(unsigned port) override;
  void OpenPort(unsigned port, const std::string& portName) override;
  void ClosePort() override;
  bool IsPortOpen() const override { return mOpen; }
  bool IsConnected() override { return mOpen && connected; }
  void SetCallback(Callback callback, void* user) override;
  void CancelCallback() override;
  void IgnoreTypes(bool sysEx, bool timing, bool activeSensing) override;

  // Calls the callback as the port's thread would (nothing without one).
  void Deliver(const std::vector<std::uint8_t>& bytes);

  const std::string client;
  bool connected = false;
  std::string openName;
  std::string ourPortName;
  bool ignoreSysEx = true, ignoreTiming = true, ignoreSensing = true;

private:
  FakeMidiSystem& mSystem;
  bool mOpen = false;
  Callback mCallback = nullptr;
  void* mUser = nullptr;
};

class FakeMidiOut : public IMidiOutPort {
public:
  explicit FakeMidiOut(FakeMidiSystem& system) : mSystem(system) {}
  unsigned PortCount() override;
  std::string PortName(unsigned port) override;
  void OpenPort(unsigned port, const std::string& portName) override;
  void ClosePort() override;
  bool IsPortOpen() const override { return !mOpenName.empty(); }
  void SendMessage(const std::uint8_t* bytes, std::size_t size) override;
  const std::string& OpenName() const { return mOpenName; }

private:
  FakeMidiSystem& mSystem;
  std::string mOpenName;
};

class FakeMidiFactory : public IMidiDeviceFactory {
public:
  explicit FakeMidiFactory(FakeMidiSystem& system) : mSystem(system) {}
  std::unique_ptr<IMidiInPort> CreateIn(const std::string& clientName, unsigned queueSize) override;
  std::unique_ptr<IMidiOutPort> CreateOut(const std::string& clientName) override;
  bool ServerBound() const override { return mSystem.serverBound; }
  void Choose() override { ++mSystem.choices; }

private:
  FakeMidiSystem& mSystem;
};

// An audio driver: the devices a test lists; the callbacks a test runs.
class FakeAudioDriver {
public:
  std::vector<AudioDeviceInfo> devices;
  std::optional<std::string> failOpen;
  // The size the driver chooses for callbacks (the server's period); 0: the requested size.
  unsigned forcedBufferFrames = 0;
  // Driver types asked of the factory, in order.
  std::vector<int> created;
  std::optional<AudioStreamRequest> openRequest;

  AudioBackendFactory Factory();
  bool Open() const { return mSink != nullptr; }
  // The server went away: the stream is closed without the host asking.
  void Lose() { mSink = nullptr; }
  // One callback of nFrames with the given device input (channels one after the other); returns
  // the device output, nOutputs channels one after the other.
  std::vector<double> Run(int nFrames, const std::vector<double>& input = {});
  // The same into the caller's buffers, allocating nothing (for audio-thread tests).
  void RunInto(const double* input, double* output, int nFrames);

private:
  friend class FakeAudioBackend;
  IAudioSink* mSink = nullptr;
};

// "settings.ini" in memory.
class MemorySettingsStore : public IAppSettingsStore {
public:
  bool folderExists = true;
  std::optional<std::string> text;
  int writes = 0;

  bool PrepareFolder() override
  {
    const bool existed = folderExists;
    folderExists = true;
    return existed;
  }
  std::optional<std::string> ReadText() override { return text; }
  bool WriteText(const std::string& t) override
  {
    text = t;
    ++writes;
    return true;
  }
};

// A JACK-like device: "system", stereo both ways, one rate.
AudioDeviceInfo StereoDevice(const std::string& name, unsigned rate = 48000, bool isDefault = true);

} // namespace iplug::test
