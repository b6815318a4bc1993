// The factory files built into the program: one row per file under resources/factory/, sorted
// byte-wise by relative path. The build generates the table from that folder.
#pragma once

#include <span>
#include <string_view>

namespace cv9 {

struct FactoryPreset {
  std::string_view relativePath; // '/' between folders, file name last
  std::string_view text;         // the file's exact bytes
};

extern const std::span<const FactoryPreset> kFactoryPresets;

} // namespace cv9
