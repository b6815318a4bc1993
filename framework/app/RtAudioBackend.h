// The audio device layer on RtAudio: driver type 0 is JACK, 1 is ALSA.
#pragma once

#include "framework/app/AudioBackend.h"

namespace iplug {

// The AudioBackendFactory of the real devices.
std::unique_ptr<IAudioBackend> CreateRtAudioBackend(int driverType, std::string& error);

} // namespace iplug
