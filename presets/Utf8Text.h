// UTF-8 checks for names that travel to the page and back: file and folder names on Linux may be
// any bytes, and a text that is not UTF-8 cannot come back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace cv9 {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view text);
// The text with every byte that is not part of a well-formed sequence written as \xNN, for logs.
std::string EscapeInvalidUtf8(std::string_view text);

} // namespace cv9
