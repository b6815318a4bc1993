// WAV input: the supported sample formats, rejected files, and a bounded fuzz run.
#include "tools/render/WavReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace cv9::render {
namespace {

// Builds a minimal WAV in memory: the RIFF header, a 16-byte fmt chunk, and one data chunk that
// holds the given bytes unchanged. Byte rate and block align are derived from the arguments, so
// 48000 Hz stereo 16-bit gives 192000 and 4.
std::vector<std::uint8_t> wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                              const std::vector<std::uint8_t>& data)
{
  std::vector<std::uint8_t> b;
  auto put = [&](const void* p, size_t n) {
    b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
  };
  auto u32 = [&](std::uint32_t v) { put(&v, 4); };
  auto u16 = [&](std::uint16_t v) { put(&v, 2); };
  put("RIFF", 4);
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk header and body (8
  // + 16) and the data chunk header (8), which makes 36, plus the data.
  u32(static_cast<std::uint32_t>(36 + data.size()));
  put("WAVE", 4);
  put("fmt ", 4);
  u32(16);
  u16(format);
  u16(channels);
  u32(rate);
  u32(rate * channels * bits / 8);
  u16(static_cast<std::uint16_t>(channels * bits / 8));
  u16(bits);
  put("data", 4);
  u32(static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Copies the values' in-memory bytes, so that sample data can be written as typed literals.
template <class T>
std::vector<std::uint8_t> bytesOf(std::initializer_list<T> values)
{
  std::vector<std::uint8_t> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

TEST(WavReader, ReadsTheSupportedFormats)
{
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<double> left, right;
  };
  // A mono file is expected to read the same samples into left and right. Integer samples scale to
  // -1..1: 16384 of 32768 reads as 0.5. The 24-bit bytes 00 00 40 form 0x400000, which is half of
  // 2^23, so 0.5, and 00 00 C0 gives -0.5.
  const Case cases[] = {
      {"16-bit stereo",
       wav(1, 2, 48000, 16, bytesOf<std::int16_t>({16384, -32768, 0, 32767})),
       {0.5, 0.0},
       {-1.0, 32767 / 32768.0}},
      {"24-bit mono", wav(1, 1, 44100, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}), {0.5, -0.5}, {0.5, -0.5}},
      {"float stereo", wav(3, 2, 96000, 32, bytesOf<float>({0.25f, -0.75f})), {0.25}, {-0.75}},
      {"double mono", wav(3, 1, 48000, 64, bytesOf<double>({0.125})), {0.125}, {0.125}},
  };
  for (const Case& c : cases) {
    StereoAudio audio;
    std::string error;
    ASSERT_TRUE(parseWavFile(c.file, audio, error)) << c.name << ": " << error;
    EXPECT_EQ(audio.left, c.left) << c.name;
    EXPECT_EQ(audio.right, c.right) << c.name;
  }
}

TEST(WavReader, RejectsWhatItCannotRead)
{
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  // The cases cover a missing or wrong header, unsupported layouts (8-bit, three channels, rate
  // 1000), samples that are not finite or are far out of range, and a data chunk one frame over
  // kMaxWavFrames.
  const Case cases[] = {
      {"empty", {}},
      {"not RIFF", std::vector<std::uint8_t>(64, 'x')},
      {"8-bit", wav(1, 1, 48000, 8, {1, 2})},
      {"three channels", wav(1, 3, 48000, 16, {0, 0, 0, 0, 0, 0})},
      {"rate 1000", wav(1, 1, 1000, 16, {0, 0})},
      {"NaN sample", wav(3, 1, 48000, 32, bytesOf<float>({std::numeric_limits<float>::quiet_NaN()}))},
      {"a sample of 1e300", wav(3, 2, 48000, 64, bytesOf<double>({0.5, 1e300}))},
      {"a sample of -1000.5", wav(3, 1, 48000, 32, bytesOf<float>({-1000.5f}))},
      {"one frame too many", wav(1, 1, 48000, 16, std::vector<std::uint8_t>((kMaxWavFrames + 1) * 2, 0))},
  };
  for (const Case& c : cases) {
    StereoAudio audio;
    // A marker value; each rejection must leave the sample rate as it was.
    audio.sampleRate = 7;
    std::string error;
    EXPECT_FALSE(parseWavFile(c.file, audio, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(audio.sampleRate, 7) << c.name; // unchanged
  }
}

// 4000 files are made from the valid stereo seed, each with one to six random edits: a byte
// overwritten, a truncation to a random length, or a byte appended. The fixed seed makes every run
// the same. Any verdict passes, provided parsing returns and a success gives channels of equal
// length.
TEST(WavReader, SurvivesMutatedFiles)
{
  std::mt19937 rng(12345);
  const auto seed = wav(1, 2, 48000, 16, bytesOf<std::int16_t>({1, 2, 3, 4, 5, 6, 7, 8}));
  for (int iteration = 0; iteration < 4000; ++iteration) {
    auto file = seed;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 3) {
      case 0:
        file[rng() % file.size()] = static_cast<std::uint8_t>(rng());
        break;
      case 1:
        file.resize(rng() % (file.size() + 1));
        break;
      default:
        file.push_back(static_cast<std::uint8_t>(rng()));
        break;
      }
      // Once a truncation leaves no bytes, the edits stop, because an overwrite would take rng() %
      // 0.
      if (file.empty())
        break;
    }
    StereoAudio audio;
    std::string error;
    if (parseWavFile(file, audio, error)) {
      EXPECT_EQ(audio.left.size(), audio.right.size());
    }
  }
}

} // namespace
} // namespace cv9::render
