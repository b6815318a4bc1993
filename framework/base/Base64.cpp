// Base64 with the standard alphabet and padding; the decoder accepts only the canonical form.
#include "framework/base/Base64.h"

#include <array>

namespace iplug {
namespace {

// The 6-bit value is the index into this table.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet, '=' included, maps to -1. Padding is handled by position rather
// than through the table.
constexpr std::array<signed char, 256> MakeDecodeTable()
{
  std::array<signed char, 256> table{};
  for (auto& v : table)
    v = -1;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return table;
}

// Built at compile time, so decoding needs no setup.
constexpr auto kDecode = MakeDecodeTable();

} // namespace

std::string Base64Encode(const void* data, std::size_t size)
{
  std::string out;
  AppendBase64(out, data, size);
  return out;
}

void AppendBase64(std::string& out, const void* data, std::size_t size)
{
  const auto* in = static_cast<const std::uint8_t*>(data);
  // Leaves out unchanged for empty or null input.
  if (size == 0 || in == nullptr)
    return;
  const std::size_t start = out.size();
  // Grows once to the exact final length, so the loops write through a raw pointer. For example, 5
  // bytes give (5 + 2) / 3 * 4 = 8 characters.
  out.resize(start + Base64Length(size));
  char* o = out.data() + start;
  std::size_t i = 0;
  // Each whole group of 3 bytes forms a 24-bit value, and that value yields four 6-bit indices.
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  const std::size_t rest = size - i;
  // One leftover byte gives two characters and "=="; two leftover bytes give three characters and
  // one '='.
  if (rest > 0) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0u);
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *o = '=';
  }
}

bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out)
{
  out.clear();
  if (text.size() % 4 != 0)
    return false;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    // Padding is recognised only in the last group. An '=' anywhere else hits the -1 entry and
    // fails.
    const bool last = i + 4 == text.size();
    int pad = 0;
    if (last)
      pad = (text[i + 3] == '=') ? (text[i + 2] == '=' ? 2 : 1) : 0;
    std::uint32_t v = 0;
    for (int k = 0; k < 4 - pad; ++k) {
      const int d = kDecode[static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)])];
      if (d < 0) {
        out.clear();
        return false;
      }
      // Character k fills 6 bits counted down from bit 23 of the 24-bit group.
      v |= static_cast<std::uint32_t>(d) << (18 - 6 * k);
    }
    // Canonical form: the bits the padding leaves unused must be zero.
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0)) {
      out.clear();
      return false;
    }
    // Each group yields 3 - pad bytes: 3, 2 or 1.
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (pad < 2)
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (pad < 1)
      out.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

} // namespace iplug
