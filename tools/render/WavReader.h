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

// The longest input the renderer takes: 600 s at 48 kHz, as long as its longest render. With
// kWavFileCap (io/WholeFile.h) on the file, the converted audio never exceeds about 460 MB.
inline constexpr std::size_t kMaxWavFrames = 28'800'000;
// The largest sample magnitude taken: 60 dB above full scale. Far beyond any recording, and far
// below where the effects and the 32-bit float output would overflow.
inline constexpr double kMaxWavSample = 1000.0;

// Parses the bytes of a whole file; false with a message (and audio unchanged) on anything else:
// a chunk other than "data" longer than the file, more than kMaxWavFrames frames, a sample that is
// not a finite number or beyond kMaxWavSample.
bool parseWavFile(std::span<const std::uint8_t> bytes, StereoAudio& audio, std::string& error);

bool readWavFile(const std::string& path, StereoAudio& audio, std::string& error);

} // namespace cv9::render
