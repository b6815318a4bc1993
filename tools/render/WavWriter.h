// Writes interleaved stereo 32-bit float samples as a WAV file (IEEE float format).
#pragma once

#include <span>
#include <string>

namespace cv9::render {

// The complete file bytes for the given samples (left, right, left, ...).
std::string makeWavFile(std::span<const float> interleaved, int sampleRate);

// Writes the file through a temporary file beside it and a rename. False with a message on failure.
bool writeWavFile(const std::string& path, std::span<const float> interleaved, int sampleRate, std::string& error);

} // namespace cv9::render
