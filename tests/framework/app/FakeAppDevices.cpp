// The fake devices of the standalone host's tests.
#include "tests/framework/app/FakeAppDevices.h"

#include <algorithm>
#include <stdexcept>

namespace iplug::test {
namespace {

// A position past the list throws std::runtime_error "no port N", so tests see a failure instead
// of an access out of range.
const std::string& At(const std::vector<std::string>& names, unsigned port)
{
  if (port >= names.size())
    throw std::runtime_error("no port " + std::to_string(port));
  return names[port];
}

} // namespace

// Closed inputs have an empty openName and mOpen false; both must match for an input to count.
std::vector<FakeMidiIn*> FakeMidiSystem::OpenInputsOn(const std::string& name) const
{
  std::vector<FakeMidiIn*> found;
  for (FakeMidiIn* in : liveInputs)
    if (in->IsPortOpen() && in->openName == name)
      found.push_back(in);
  return found;
}

void FakeMidiSystem::Deliver(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
  // An input that was unplugged stays open but has connected false, so it gets nothing; one
  // without a callback ignores the bytes in FakeMidiIn::Deliver.
  for (FakeMidiIn* in : OpenInputsOn(name))
    if (in->connected)
      in->Deliver(bytes);
}

void FakeMidiSystem::Unplug(const std::string& name)
{
  // Every copy of the name leaves the list; the open inputs keep openName, and only OpenPort sets
  // connected again, so listing the name later does not reconnect them.
  inputs.erase(std::remove(inputs.begin(), inputs.end(), name), inputs.end());
  for (FakeMidiIn* in : OpenInputsOn(name))
    in->connected = false;
}

FakeMidiIn::FakeMidiIn(FakeMidiSystem& system, std::string clientName) : client(std::move(clientName)), mSystem(system)
{
  // Registering here and removing in the destructor keeps liveInputs free of destroyed objects;
  // inputsCreated only grows.
  mSystem.liveInputs.push_back(this);
  ++mSystem.inputsCreated;
}

FakeMidiIn::~FakeMidiIn()
{
  auto& live = mSystem.liveInputs;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

unsigned FakeMidiIn::PortCount()
{
  if (mSystem.failListing)
    throw std::runtime_error("listing failed");
  return static_cast<unsigned>(mSystem.inputs.size());
}

std::string FakeMidiIn::PortName(unsigned port)
{
  // The unreadable set is checked before the bounds, so an unreadable position past the list still
  // throws "name unreadable".
  if (mSystem.unreadableInputs.count(port))
    throw std::runtime_error("name unreadable");
  return At(mSystem.inputs, port);
}

void FakeMidiIn::OpenPort(unsigned port, const std::string& portName)
{
  // The bounds check throws first, then the busy check; on either throw the object keeps its
  // previous port and state.
  const std::string& name = At(mSystem.inputs, port);
  if (mSystem.busyPorts.count(name))
    throw std::runtime_error("port busy");
  openName = name;
  ourPortName = portName;
  mOpen = true;
  connected = true;
}

void FakeMidiIn::ClosePort()
{
  // Throwing before the fields are cleared leaves the port open after a failed close.
  if (mSystem.failClose)
    throw std::runtime_error("close failed");
  mOpen = false;
  openName.clear();
}

void FakeMidiIn::SetCallback(Callback callback, void* user)
{
  mCallback = callback;
  mUser = user;
}

void FakeMidiIn::CancelCallback()
{
  mCallback = nullptr;
  mUser = nullptr;
}

void FakeMidiIn::IgnoreTypes(bool sysEx, bool timing, bool sensing)
{
  ignoreSysEx = sysEx;
  ignoreTiming = timing;
  ignoreSensing = sensing;
}

void FakeMidiIn::Deliver(const std::vector<std::uint8_t>& bytes)
{
  // The timestamp passed is always 0.0.
  if (mCallback)
    mCallback(0.0, bytes.data(), bytes.size(), mUser);
}

unsigned FakeMidiOut::PortCount()
{
  if (mSystem.failListing)
    throw std::runtime_error("listing failed");
  return static_cast<unsigned>(mSystem.outputs.size());
}

std::string FakeMidiOut::PortName(unsigned port) { return At(mSystem.outputs, port); }

void FakeMidiOut::OpenPort(unsigned port, const std::string&)
{
  const std::string& name = At(mSystem.outputs, port);
  if (mSystem.busyPorts.count(name))
    throw std::runtime_error("port busy");
  mOpenName = name;
}

void FakeMidiOut::ClosePort()
{
  if (mSystem.failClose)
    throw std::runtime_error("close failed");
  mOpenName.clear();
}

void FakeMidiOut::SendMessage(const std::uint8_t* bytes, std::size_t size)
{
  // Each message is recorded with the name of the port open at the time, in call order.
  mSystem.sent.emplace_back(mOpenName, std::vector<std::uint8_t>(bytes, bytes + size));
}

std::unique_ptr<IMidiInPort> FakeMidiFactory::CreateIn(const std::string& clientName, unsigned)
{
  // The optional is not cleared here, so every later creation also throws until the test resets
  // it; the input counter grows in FakeMidiIn's constructor, only after this check.
  if (mSystem.failCreateIn)
    throw std::runtime_error(*mSystem.failCreateIn);
  return std::make_unique<FakeMidiIn>(mSystem, clientName);
}

std::unique_ptr<IMidiOutPort> FakeMidiFactory::CreateOut(const std::string&)
{
  if (mSystem.failCreateOut)
    throw std::runtime_error(*mSystem.failCreateOut);
  ++mSystem.outputsCreated;
  return std::make_unique<FakeMidiOut>(mSystem);
}

class FakeAudioBackend : public IAudioBackend {
public:
  explicit FakeAudioBackend(FakeAudioDriver& driver) : mDriver(driver) {}
  // Closing on destruction clears the driver's sink, so FakeAudioDriver::Open reports false once
  // the backend is gone.
  ~FakeAudioBackend() override { CloseStream(); }

  std::vector<AudioDeviceInfo> ProbeDevices(std::string&) override { return mDriver.devices; }
  bool OpenStream(const AudioStreamRequest& request, IAudioSink& sink, unsigned& frames, std::string& error) override
  {
    // The request is stored before the failure check, so a test can inspect what a failed open
    // asked for.
    mDriver.openRequest = request;
    if (mDriver.failOpen) {
      error = *mDriver.failOpen;
      return false;
    }
    // A nonzero forced size wins: asked for 512 with 256 forced, the host is told 256.
    frames = mDriver.forcedBufferFrames ? mDriver.forcedBufferFrames : request.bufferFrames;
    mDriver.mSink = &sink;
    return true;
  }
  void CloseStream() override { mDriver.mSink = nullptr; }
  bool IsStreamOpen() const override { return mDriver.mSink != nullptr; }

private:
  FakeAudioDriver& mDriver;
};

AudioBackendFactory FakeAudioDriver::Factory()
{
  // The lambda holds this driver, which must outlive every copy of the factory and every backend
  // it makes; each call records its driver type.
  return [this](int driverType, std::string&) -> std::unique_ptr<IAudioBackend> {
    created.push_back(driverType);
    return std::make_unique<FakeAudioBackend>(*this);
  };
}

std::vector<double> FakeAudioDriver::Run(int nFrames, const std::vector<double>& input)
{
  // With no stream ever requested both counts are 0 and the result is empty.
  const int nIn = openRequest ? static_cast<int>(openRequest->nInputChannels) : 0;
  const int nOut = openRequest ? static_cast<int>(openRequest->nOutputChannels) : 0;
  std::vector<double> in(input);
  // Planar input is padded with zeros or cut to nIn * nFrames: with 2 channels of 64 frames, an
  // empty input becomes 128 zeros.
  in.resize(static_cast<std::size_t>(nIn * nFrames), 0.0);
  // Output starts at -99.0, so samples a sink leaves unwritten, or a run with no sink, show up in
  // the result.
  std::vector<double> out(static_cast<std::size_t>(nOut * nFrames), -99.0);
  if (mSink)
    mSink->ProcessAudio(in.data(), nIn, out.data(), nOut, nFrames);
  return out;
}

void FakeAudioDriver::RunInto(const double* input, double* output, int nFrames)
{
  // No copy or resize happens here, so nothing is allocated; the caller's buffers must hold
  // channels times nFrames samples each.
  if (mSink)
    mSink->ProcessAudio(input, static_cast<int>(openRequest->nInputChannels), output,
                        static_cast<int>(openRequest->nOutputChannels), nFrames);
}

AudioDeviceInfo StereoDevice(const std::string& name, unsigned rate, bool isDefault)
{
  AudioDeviceInfo d;
  d.name = name;
  d.inputChannels = 2;
  d.outputChannels = 2;
  d.sampleRates = {rate};
  d.preferredSampleRate = rate;
  d.isDefaultInput = isDefault;
  d.isDefaultOutput = isDefault;
  return d;
}

} // namespace iplug::test
