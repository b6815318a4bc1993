// RtAudio behind IAudioBackend. RtAudio reports errors by throwing; every call is wrapped here, so
// nothing of it escapes to the host.
#include "framework/app/RtAudioBackend.h"

#include <rtaudio/RtAudio.h>

#include "framework/app/AppState.h"
#include "framework/base/FrameworkLog.h"

namespace iplug {
namespace {

// Errors the stream reports later (a JACK server that goes away) arrive on RtAudio's own threads;
// they are logged, which never happens on the process callback itself.
void OnStreamError(RtAudioError::Type type, const std::string& text)
{
  // Warnings are not logged; every other error type is.
  if (type != RtAudioError::WARNING && type != RtAudioError::DEBUG_WARNING)
    FrameworkLog("RtAudio: %s", text.c_str());
}

class RtAudioBackend : public IAudioBackend {
public:
  // showWarnings(false) keeps RtAudio from printing its warnings itself.
  explicit RtAudioBackend(RtAudio::Api api) : mAudio(api) { mAudio.showWarnings(false); }
  // Closes a stream that is still open before mAudio is destroyed.
  ~RtAudioBackend() override { CloseStream(); }

  std::vector<AudioDeviceInfo> ProbeDevices(std::string& error) override
  {
    std::vector<AudioDeviceInfo> devices;
    // mDeviceIds maps an index of the returned list to RtAudio's device number. If device 1 is not
    // probed, list index 1 refers to RtAudio device 2.
    mDeviceIds.clear();
    try {
      const unsigned count = mAudio.getDeviceCount();
      for (unsigned i = 0; i < count; ++i) {
        const RtAudio::DeviceInfo info = mAudio.getDeviceInfo(i);
        if (!info.probed)
          continue;
        mDeviceIds.push_back(i);
        devices.push_back({info.name, info.inputChannels, info.outputChannels, info.sampleRates,
                           info.preferredSampleRate, info.isDefaultInput, info.isDefaultOutput});
      }
    } catch (const std::exception& e) {
      error = e.what();
      // Both lists are emptied together, so they stay the same length and an index stays valid for
      // both.
      devices.clear();
      mDeviceIds.clear();
    }
    return devices;
  }

  bool OpenStream(const AudioStreamRequest& request, IAudioSink& sink, unsigned& bufferFrames,
                  std::string& error) override
  {
    // A new request always replaces the previous stream.
    CloseStream();
    RtAudio::StreamParameters in, out;
    // A negative device or zero channels leaves that direction out of the stream.
    const bool hasIn = request.inputDevice >= 0 && request.nInputChannels > 0;
    const bool hasOut = request.outputDevice >= 0 && request.nOutputChannels > 0;
    // The indices come from the last ProbeDevices, so an index past its list is refused before
    // mDeviceIds is read.
    if ((hasIn && !ValidDevice(request.inputDevice)) || (hasOut && !ValidDevice(request.outputDevice))) {
      error = "device list changed";
      return false;
    }
    if (hasIn)
      in = {mDeviceIds[request.inputDevice], request.nInputChannels, request.inputFirstChannel};
    if (hasOut)
      out = {mDeviceIds[request.outputDevice], request.nOutputChannels, request.outputFirstChannel};
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.streamName = request.streamName;
    // These are set before the stream starts because the callback reads them as soon as
    // startStream runs.
    mSink = &sink;
    mInChannels = hasIn ? static_cast<int>(request.nInputChannels) : 0;
    mOutChannels = hasOut ? static_cast<int>(request.nOutputChannels) : 0;
    // openStream may change the frame count, so the caller receives the size that was actually
    // granted.
    bufferFrames = request.bufferFrames;
    try {
      // With RTAUDIO_NONINTERLEAVED, each buffer holds every channel one after another, each
      // nFrames long, as float64.
      mAudio.openStream(hasOut ? &out : nullptr, hasIn ? &in : nullptr, RTAUDIO_FLOAT64, request.sampleRate,
                        &bufferFrames, &Callback, this, &options, &OnStreamError);
      mAudio.startStream();
      return true;
    } catch (const std::exception& e) {
      error = e.what();
      // A stream that opened but failed to start is closed, so a false result never leaves it
      // open.
      CloseStream();
      return false;
    }
  }

  void CloseStream() override
  {
    try {
      if (mAudio.isStreamOpen())
        mAudio.closeStream();
    } catch (const std::exception& e) {
      FrameworkLog("RtAudio: closing the stream FAILED: %s", e.what());
    }
  }

  bool IsStreamOpen() const override { return const_cast<RtAudio&>(mAudio).isStreamOpen(); }

private:
  bool ValidDevice(int index) const { return index >= 0 && static_cast<std::size_t>(index) < mDeviceIds.size(); }

  static int Callback(void* output, void* input, unsigned nFrames, double, RtAudioStreamStatus, void* user)
  {
    auto* self = static_cast<RtAudioBackend*>(user);
    self->mSink->ProcessAudio(static_cast<const double*>(input), self->mInChannels, static_cast<double*>(output),
                              self->mOutChannels, static_cast<int>(nFrames));
    // Returning 0 tells RtAudio to keep the stream running.
    return 0;
  }

  RtAudio mAudio;
  std::vector<unsigned> mDeviceIds;
  IAudioSink* mSink = nullptr;
  int mInChannels = 0;
  int mOutChannels = 0;
};

} // namespace

std::unique_ptr<IAudioBackend> CreateRtAudioBackend(int driverType, std::string& error)
{
  try {
    // Every driver type other than kDriverAlsa selects JACK.
    return std::make_unique<RtAudioBackend>(driverType == kDriverAlsa ? RtAudio::LINUX_ALSA : RtAudio::UNIX_JACK);
  } catch (const std::exception& e) {
    // When the RtAudio object cannot be created, the caller gets null and the error text.
    error = e.what();
    return nullptr;
  }
}

} // namespace iplug
