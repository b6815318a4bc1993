/*
 * Bounds JSON parsing by nesting depth. JsonNestingDepth scans the text once, counting brackets
 * outside strings, and ParseJsonBounded runs the library parser only when that depth stays within
 * kMaxJsonDepth, leaving `value` untouched on any failure.
 */
#include "io/BoundedJson.h"

namespace cv9 {

int JsonNestingDepth(std::string_view text, int limit)
{
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // After a backslash the next character is skipped, so an escaped quote does not end the
      // string; brackets inside strings never count.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
    case '"':
      inString = true;
      break;
    case '[':
    case '{':
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > limit)
          return deepest;
      }
      break;
    case ']':
    case '}':
      // A stray closer is ignored rather than driving depth negative, so "]]{" still gives depth
      // 1.
      if (depth > 0)
        --depth;
      break;
    default:
      break;
    }
  }
  return deepest;
}

bool ParseJsonBounded(std::string_view text, nlohmann::json& value)
{
  if (JsonNestingDepth(text) > kMaxJsonDepth)
    return false;
  try {
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (parsed.is_discarded())
      return false;
    value = std::move(parsed);
    return true;
  } catch (...) {
    // Only an allocation can throw here.
    return false;
  }
}

} // namespace cv9
