// Texts between the framework (UTF-8) and the VST3 interfaces (UTF-16 string fields, fixed-size
// 8-bit fields). Invalid UTF-8 becomes U+FFFD; everything is cut to fit and zero-filled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pluginterfaces/base/ftypes.h"

namespace iplug {

class Vst3Text {
public:
  // UTF-8 into a UTF-16 field of `capacity` units, terminated and zero-filled; a surrogate pair is
  // never split.
  static void ToUtf16(std::string_view utf8, Steinberg::char16* out, std::size_t capacity);
  // A NUL-terminated UTF-16 text (at most maxUnits read) as UTF-8; lone surrogates become U+FFFD.
  static std::string ToUtf8(const Steinberg::char16* utf16, std::size_t maxUnits);
  // Bytes into an 8-bit field of `capacity`, terminated and zero-filled.
  static void CopyField(std::string_view text, char* out, std::size_t capacity);
};

} // namespace iplug
