// UTF-8 / UTF-16 conversion for the VST3 string fields.
#include "framework/vst3/Vst3Text.h"

#include <cstring>

namespace iplug {

namespace {

// Every malformed input sequence and every lone surrogate is replaced by this code point, in both
// directions.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i]; advances i past it.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
  // Reads through unsigned char so that bytes 0x80 and above compare as 128..255 rather than as
  // negative values.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // The lead byte gives the sequence length and its payload bits; for example, C3 A9 starts with
  // cp = 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    // A stray continuation byte or a lead of 0xF8 or above consumes exactly one byte.
    ++i;
    return kReplacement;
  }
  std::size_t k = i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    // On a short or broken sequence, i stops at the offending byte, so that byte is decoded again
    // as the start of the next code point.
    if (k >= text.size() || (byte(k) & 0xC0) != 0x80) {
      i = k;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  i = k;
  // Overlong forms (C0 80 gives 0, below the 0x80 minimum), values past U+10FFFF and UTF-16
  // surrogate values are rejected, but their bytes are still consumed.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return kReplacement;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
  if (cp < 0x80)
    out += static_cast<char>(cp);
  else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

} // namespace

void Vst3Text::ToUtf16(std::string_view utf8, Steinberg::char16* out, std::size_t capacity)
{
  if (!out || capacity == 0)
    return;
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, i);
    // A supplementary code point needs two units plus room for the terminator; when they do not
    // fit, the loop stops rather than writing half a pair.
    if (cp >= 0x10000) {
      if (n + 2 >= capacity)
        break;
      const char32_t v = cp - 0x10000;
      out[n++] = static_cast<Steinberg::char16>(0xD800 + (v >> 10));
      out[n++] = static_cast<Steinberg::char16>(0xDC00 + (v & 0x3FF));
    } else {
      if (n + 1 >= capacity)
        break;
      out[n++] = static_cast<Steinberg::char16>(cp);
    }
  }
  // The loop above leaves n at most capacity - 1, so at least one terminating zero is always
  // written.
  for (; n < capacity; ++n)
    out[n] = 0;
}

std::string Vst3Text::ToUtf8(const Steinberg::char16* utf16, std::size_t maxUnits)
{
  std::string out;
  if (!utf16)
    return out;
  for (std::size_t i = 0; i < maxUnits && utf16[i] != 0; ++i) {
    const char32_t unit = static_cast<char16_t>(utf16[i]);
    // A high surrogate is paired only when its partner lies inside maxUnits; D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < maxUnits) {
      const char32_t low = static_cast<char16_t>(utf16[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
  }
  return out;
}

void Vst3Text::CopyField(std::string_view text, char* out, std::size_t capacity)
{
  if (!out || capacity == 0)
    return;
  std::memset(out, 0, capacity);
  // Copies at most capacity - 1 bytes, so the last byte stays zero from the memset; a longer text
  // is cut at a byte boundary.
  std::memcpy(out, text.data(), std::min(text.size(), capacity - 1));
}

} // namespace iplug
