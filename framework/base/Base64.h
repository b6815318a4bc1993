// Standard Base64 (RFC 4648 alphabet, with padding), the encoding the page uses for message
// payloads. Decoding is strict: anything but the canonical padded form is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

// Encodes size bytes; an empty input gives "".
std::string Base64Encode(const void* data, std::size_t size);
// The length of the encoding of size bytes, and the encoding appended to out.
constexpr std::size_t Base64Length(std::size_t size) { return (size + 2) / 3 * 4; }
void AppendBase64(std::string& out, const void* data, std::size_t size);

// Decodes text into out (replacing its content). False, with out emptied, when text is not
// canonical padded Base64: a length that is not a multiple of 4, a character outside the
// alphabet (whitespace included), '=' anywhere but the last one or two places, or non-zero bits
// in the unused part of the last character. "" decodes to no bytes.
bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

} // namespace iplug
