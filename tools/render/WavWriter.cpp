// RIFF/WAVE layout for 32-bit float stereo.
#include "tools/render/WavWriter.h"

#include "io/AtomicFile.h"

#include <cstdint>
#include <cstring>

namespace cv9::render {

namespace {

void put32(std::string& s, std::uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    s.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

void put16(std::string& s, std::uint16_t v)
{
  s.push_back(static_cast<char>(v & 0xFFu));
  s.push_back(static_cast<char>(v >> 8));
}

} // namespace

std::string makeWavFile(std::span<const float> interleaved, int sampleRate)
{
  const std::uint32_t channels = 2;
  // Integer division drops a trailing unpaired sample: 5 samples give 2 frames, and only 4 are
  // written.
  const std::uint32_t frames = static_cast<std::uint32_t>(interleaved.size() / channels);
  const std::uint32_t dataBytes = frames * channels * 4;
  std::string s;
  // 58 is every header byte: 12 for the RIFF header and "WAVE", 26 for fmt, 12 for fact and 8 for
  // the data header.
  s.reserve(58 + dataBytes);
  s += "RIFF";
  // The RIFF size counts everything after this field: "WAVE" plus each chunk with its 8-byte
  // header.
  put32(s, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
  s += "WAVE";
  s += "fmt ";
  put32(s, 18);
  put16(s, 3); // IEEE float
  put16(s, static_cast<std::uint16_t>(channels));
  put32(s, static_cast<std::uint32_t>(sampleRate));
  // Byte rate: 48000 Hz × 2 channels × 4 bytes = 384000.
  put32(s, static_cast<std::uint32_t>(sampleRate) * channels * 4);
  put16(s, static_cast<std::uint16_t>(channels * 4));
  put16(s, 32);
  put16(s, 0);
  s += "fact";
  put32(s, 4);
  put32(s, frames);
  s += "data";
  put32(s, dataBytes);
  for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * channels; ++i) {
    std::uint32_t bits = 0;
    // memcpy takes the float's bit pattern, which put32 then writes low byte first.
    std::memcpy(&bits, &interleaved[i], 4);
    put32(s, bits);
  }
  return s;
}

bool writeWavFile(const std::string& path, std::span<const float> interleaved, int sampleRate, std::string& error)
{
  return WriteTextFileAtomically(path, makeWavFile(interleaved, sampleRate), error);
}

} // namespace cv9::render
