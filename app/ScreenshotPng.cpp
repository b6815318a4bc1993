// PNG encoding of the window's picture through stb_image_write, in memory, then one file write.
#include "app/ScreenshotPng.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace cv9 {
namespace {

// The callback stb_image_write calls for each chunk of encoded output; `context` is the vector
// passed to the encoder, so every chunk is appended in order to the end of `png`.
void AppendBytes(void* context, void* data, int size)
{
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

} // namespace

bool EncodeSnapshotPng(const iplug::WebViewSnapshot& s, std::vector<std::uint8_t>& png)
{
  // Cleared first, so that every false return leaves `png` empty.
  png.clear();
  // Each row must hold at least four bytes per pixel, and the buffer must hold `stride` × `height`
  // bytes; a width of 100 needs a stride of at least 400. The casts do the product in size_t.
  if (s.width <= 0 || s.height <= 0 || s.stride < s.width * 4 ||
      s.bgra.size() < static_cast<std::size_t>(s.stride) * static_cast<std::size_t>(s.height))
    return false;
  // Packed rows without the source's stride padding, so the row length given to the encoder is
  // `width` × 4.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(s.width) * s.height * 4);
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* src = s.bgra.data() + static_cast<std::size_t>(y) * s.stride;
    std::uint8_t* dst = rgba.data() + static_cast<std::size_t>(y) * s.width * 4;
    for (int x = 0; x < s.width; ++x, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 255;
    }
  }
  return stbi_write_png_to_func(&AppendBytes, &png, s.width, s.height, 4, rgba.data(), s.width * 4) != 0 &&
         !png.empty();
}

bool SnapshotIsOneColour(const iplug::WebViewSnapshot& s)
{
  // A malformed or empty picture counts as one colour, as the header states for "no pixels".
  if (s.width <= 0 || s.height <= 0 || s.stride < s.width * 4 ||
      s.bgra.size() < static_cast<std::size_t>(s.stride) * static_cast<std::size_t>(s.height))
    return true;
  std::unordered_map<std::uint32_t, std::size_t> counts;
  std::size_t most = 0;
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* p = s.bgra.data() + static_cast<std::size_t>(y) * s.stride;
    for (int x = 0; x < s.width; ++x, p += 4)
      most = std::max(most, ++counts[p[0] | (p[1] << 8) | (p[2] << 16)]);
  }
  // For a 100 × 100 picture, 10000 pixels × 0.99 means at least 9900 pixels of one colour.
  return static_cast<double>(most) >= kOneColourShare * static_cast<double>(s.width) * s.height;
}

bool WritePngFile(const std::string& path, const std::vector<std::uint8_t>& png, std::string& error)
{
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // Saved at once, because fclose may change errno.
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed)
    return true;
  // When the write was complete, the failure came from fclose and its errno is current; otherwise
  // the write's saved errno is reported.
  error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
  return false;
}

} // namespace cv9
