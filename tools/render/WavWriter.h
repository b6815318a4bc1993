// Writes interleaved stereo 32-bit float samples as a WAV file (IEEE float format).
#pragma once

#include <span>
#include <string>

namespace cv9::render {

// The complete file bytes for the given samples (left, right, left, ...).
std::string makeWavFile(std::span<const float> interleaved, int sampleRate);

// Writes the file with the library's atomic writer (WriteTextFileAtomically): a pipe or a device
// is refused ("Not a regular file: <path>"), a link's target replaced. False with its message.
bool writeWavFile(const std::string& path, std::span<const float> interleaved, int sampleRate, std::string& error);

} // namespace cv9::render
