// Reads a WAV file (integer PCM or float, mono or stereo) into two channels of doubles.
#include "tools/render/WavReader.h"

#include "io/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace cv9::render {

namespace {

// Format codes as stored in the fmt chunk; the extensible code defers to the sub-format.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The top byte is widened before the 24-bit shift, so a byte of 0x80 or more cannot overflow int.
std::uint32_t le32(const std::uint8_t* p)
{
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A chunk's four-letter name, with '?' for bytes that are not printable.
std::string chunkName(const std::uint8_t* chunk)
{
  std::string name(reinterpret_cast<const char*>(chunk), 4);
  for (char& c : name)
    if (c < 0x20 || c > 0x7E)
      c = '?';
  return name;
}

// Integer PCM is divided by 2^(bits−1), mapping the most negative code to exactly −1.0; for
// 16-bit, 0x8000 gives −32768/32768. For 24-bit, bit 23 marks a negative value: FF FF FF becomes
// 0xFFFFFF − 0x1000000 = −1. Any float width other than 32 is read as 64, and any integer width
// other than 16 and 24 as 32. Only those widths pass the supported check.
double sampleAt(const std::uint8_t* p, std::uint16_t format, int bits)
{
  if (format == kFormatFloat) {
    if (bits == 32) {
      float f;
      std::uint32_t u = le32(p);
      std::memcpy(&f, &u, 4);
      return f;
    }
    std::uint64_t u = le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  switch (bits) {
  case 16:
    return static_cast<std::int16_t>(le16(p)) / 32768.0;
  case 24: {
    std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    if (v & 0x800000)
      v -= 0x1000000;
    return v / 8388608.0;
  }
  default:
    return static_cast<std::int32_t>(le32(p)) / 2147483648.0;
  }
}

} // namespace

// Chunks are walked from byte 12, and the walk stops at the first data chunk, so a fmt chunk after
// it is never seen. audio is assigned only on success and is left untouched on any error.
bool parseWavFile(std::span<const std::uint8_t> bytes, StereoAudio& audio, std::string& error)
{
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false;
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + pos;
    const std::uint32_t size = le32(chunk + 4);
    // Bytes left after this chunk's eight-byte header; the loop condition keeps this from
    // underflowing.
    const std::size_t available = bytes.size() - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) {
        error = "the format chunk is cut short";
        return false;
      }
      format = le16(chunk + 8);
      channels = le16(chunk + 10);
      rate = le32(chunk + 12);
      bits = le16(chunk + 22);
      if (format == kFormatExtensible) {
        if (size < 40) {
          error = "the extensible format chunk is cut short";
          return false;
        }
        // The sub-format GUID sits 24 bytes into the chunk body, and its first two bytes hold the
        // real format code.
        format = le16(chunk + 8 + 24); // the sub-format GUID starts with the format code
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A data size larger than the file (streams written without a final size) means "to the end".
      data = bytes.subspan(pos + 8, std::min<std::size_t>(size, available));
      haveData = true;
      break;
    }
    // fmt and data sizes are checked above, so this catches only other chunks claiming more than
    // remains.
    if (size > available) {
      error = "the \"" + chunkName(chunk) + "\" chunk at byte " + std::to_string(pos) + " claims " +
              std::to_string(size) + " bytes, more than the file holds";
      return false;
    }
    // Chunks are padded to an even length, so a chunk of size 5 advances pos by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  if (!haveFormat || !haveData) {
    error = haveFormat ? "no data chunk" : "no format chunk before the data";
    return false;
  }
  const bool supported = (format == kFormatPcm && (bits == 16 || bits == 24 || bits == 32)) ||
                         (format == kFormatFloat && (bits == 32 || bits == 64));
  if (!supported) {
    error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
    return false;
  }
  if (channels != 1 && channels != 2) {
    error = "only mono and stereo files are read, this one has " + std::to_string(channels) + " channels";
    return false;
  }
  if (rate < 8000 || rate > 768000) {
    error = "sample rate " + std::to_string(rate) + " Hz is outside 8000..768000";
    return false;
  }
  // A trailing partial frame is dropped. Ten bytes of 16-bit stereo, at 4 bytes a frame, give 2
  // frames.
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  const std::size_t frames = data.size() / frameBytes;
  if (frames > kMaxWavFrames) {
    error = "the audio lasts " + std::to_string(frames) + " frames, more than " + std::to_string(kMaxWavFrames);
    return false;
  }
  StereoAudio out;
  out.sampleRate = static_cast<int>(rate);
  out.left.resize(frames);
  out.right.resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* frame = data.data() + i * frameBytes;
    const double l = sampleAt(frame, format, bits);
    // A mono file is copied into both channels.
    const double r = channels == 2 ? sampleAt(frame + bits / 8, format, bits) : l;
    if (!std::isfinite(l) || !std::isfinite(r)) {
      error = "sample " + std::to_string(i) + " is not a finite number";
      return false;
    }
    // Samples must lie within ±kMaxWavSample, and the message reports the first channel that is
    // out of range.
    if (std::fabs(l) > kMaxWavSample || std::fabs(r) > kMaxWavSample) {
      char value[32];
      std::snprintf(value, sizeof value, "%g", std::fabs(l) > kMaxWavSample ? l : r);
      error = "sample " + std::to_string(i) + " is " + value + ", beyond the range -1000..1000";
      return false;
    }
    out.left[i] = l;
    out.right[i] = r;
  }
  audio = std::move(out);
  return true;
}

// Errors from parsing get the path prefixed, while errors from reading come back as ReadFileBytes
// left them.
bool readWavFile(const std::string& path, StereoAudio& audio, std::string& error)
{
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error, kWavFileCap))
    return false;
  if (!parseWavFile(bytes, audio, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

} // namespace cv9::render
