// Stepping to the next or previous patch: inside the browser's scope (the page's current results)
// or, without one, inside the current patch's folder in the browser's name order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cv9 {

struct NavEntry {
  std::string path;
  std::string name;
  bool isBuiltin = false;
};

// The order inside a folder: entries that are not built in first; names byte by byte with A-Z as
// a-z (unsigned), the shorter first on a common prefix; equal names by path, byte-wise.
bool NavEntryLess(const NavEntry& a, const NavEntry& b);

// The scope's listed paths, each once, in order; from the current path `step` places on, wrapping.
// Falls back to the folder when the scope, the current path or the step is empty or the current
// path is not in the scope; no step (empty) when the scope holds fewer than 2 listed paths.
std::string NextPatchInScope(const std::vector<std::string>& scope, const std::vector<NavEntry>& entries,
                             std::string_view current, int step);
// The entries of the current path's folder, in NavEntryLess order; empty when the current path is
// not among them or the folder holds fewer than 2.
std::string NextPatchInFolder(const std::vector<NavEntry>& entries, std::string_view current, int step);

} // namespace cv9
