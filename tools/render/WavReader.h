// Reads a WAV file (16-, 24- or 32-bit integer PCM, 32- or 64-bit float; mono or stereo) into two
// channels of doubles, for running recorded audio through the effects rack.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cv9::render {

struct StereoAudio {
  int sampleRate = 0;
  std::vector<double> left;
  std::vector<double> right;
};

// Parses the bytes of a whole file; false with a message (and audio unchanged) on anything else.
bool parseWavFile(std::span<const std::uint8_t> bytes, StereoAudio& audio, std::string& error);

bool readWavFile(const std::string& path, StereoAudio& audio, std::string& error);

} // namespace cv9::render
