// A profile (INI) text as the standalone host reads its settings: "[section]" lines, "key=value"
// lines, lines starting with ';' are comments. Section and key names compare without regard to
// case; the first occurrence of a key wins; blanks around names and values are ignored, everything
// else in a value is kept byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

class ProfileText {
public:
  explicit ProfileText(std::string_view text);

  // The value, or nullopt when the section or the key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  std::vector<Entry> mEntries;
};

} // namespace iplug
