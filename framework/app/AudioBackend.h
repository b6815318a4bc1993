// The audio device layer of the standalone host: one duplex stream of 64-bit float,
// non-interleaved samples on one driver's devices. RtAudio implements it; tests use a fake.
// Every call runs on the UI thread except IAudioSink::ProcessAudio.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

struct AudioDeviceInfo {
  std::string name;
  unsigned inputChannels = 0;
  unsigned outputChannels = 0;
  std::vector<unsigned> sampleRates;
  unsigned preferredSampleRate = 0;
  bool isDefaultInput = false;
  bool isDefaultOutput = false;
};

struct AudioStreamRequest {
  // Indexes into the list ProbeDevices returned; -1: that direction is not opened.
  int inputDevice = -1;
  int outputDevice = -1;
  unsigned nInputChannels = 0;
  unsigned nOutputChannels = 0;
  // 0-based first device channel of each direction.
  unsigned inputFirstChannel = 0;
  unsigned outputFirstChannel = 0;
  unsigned sampleRate = 44100;
  unsigned bufferFrames = 512;
  // The client name where the driver has one (JACK).
  std::string streamName;
};

// Receives the stream's buffers on the audio thread: each direction's channels one after the
// other, nFrames samples each. Must not allocate, lock, log or throw.
class IAudioSink {
public:
  virtual ~IAudioSink() = default;
  virtual void ProcessAudio(const double* input, int nInputChannels, double* output, int nOutputChannels,
                            int nFrames) = 0;
};

class IAudioBackend {
public:
  virtual ~IAudioBackend() = default;
  // The devices the driver offers now; devices that could not be probed are left out. On a
  // failure the list is empty and `error` says why.
  virtual std::vector<AudioDeviceInfo> ProbeDevices(std::string& error) = 0;
  // Opens and starts the stream. `bufferFrames` gets the size the driver chose. False with
  // `error` when it could not be opened; nothing is left open then.
  virtual bool OpenStream(const AudioStreamRequest& request, IAudioSink& sink, unsigned& bufferFrames,
                          std::string& error) = 0;
  // Stops and closes the stream; after it returns the sink is not called again.
  virtual void CloseStream() = 0;
  virtual bool IsStreamOpen() const = 0;
};

// Creates the backend of a driver type (EAudioDriverType); nullptr when it cannot be created, with
// `error` saying why.
using AudioBackendFactory = std::function<std::unique_ptr<IAudioBackend>(int driverType, std::string& error)>;

} // namespace iplug
