// Patch stepping.
#include "presets/PatchNavigation.h"

#include "presets/PatchPaths.h"

#include <algorithm>
#include <unordered_set>

namespace cv9 {

namespace {

unsigned char Folded(char c)
{
  const auto u = static_cast<unsigned char>(c);
  // Only ASCII letters fold; bytes from 128 up keep their value.
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// ((i + step) mod n + n) mod n with a truncating mod: any step wraps as often as needed.
std::size_t Wrap(std::size_t i, int step, std::size_t n)
{
  const long long count = static_cast<long long>(n);
  // The % truncates toward zero, so the result can be negative: for i 0, step -1, n 3, `moved` is
  // -1, and (-1 + 3) % 3 gives 2. Callers pass n of at least 2.
  const long long moved = (static_cast<long long>(i) + step) % count;
  return static_cast<std::size_t>((moved + count) % count);
}

} // namespace

bool NavEntryLess(const NavEntry& a, const NavEntry& b)
{
  if (a.isBuiltin != b.isBuiltin)
    return !a.isBuiltin;
  const std::size_t common = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = Folded(a.name[i]);
    const unsigned char y = Folded(b.name[i]);
    if (x != y)
      return x < y;
  }
  if (a.name.size() != b.name.size())
    return a.name.size() < b.name.size();
  // The path breaks ties between equal names, so the order is total and the sort result does not
  // depend on input order.
  return a.path < b.path;
}

std::string NextPatchInScope(const std::vector<std::string>& scope, const std::vector<NavEntry>& entries,
                             std::string_view current, int step)
{
  if (scope.empty() || current.empty() || step == 0)
    return NextPatchInFolder(entries, current, step);
  // These views point into `entries` and `scope`, which outlive them for the whole call.
  std::unordered_set<std::string_view> listed;
  for (const NavEntry& entry : entries)
    listed.insert(entry.path);
  std::vector<std::string_view> list;
  std::unordered_set<std::string_view> seen;
  // A repeated scope path keeps its first place, and scope paths missing from `entries` are
  // dropped.
  for (const std::string& path : scope)
    if (listed.count(path) && seen.insert(path).second)
      list.push_back(path);
  const auto it = std::find(list.begin(), list.end(), current);
  if (it == list.end())
    return NextPatchInFolder(entries, current, step);
  // The list holds `current`, so a size of 1 means there is nowhere else to step.
  if (list.size() < 2)
    return {};
  return std::string(list[Wrap(static_cast<std::size_t>(it - list.begin()), step, list.size())]);
}

std::string NextPatchInFolder(const std::vector<NavEntry>& entries, std::string_view current, int step)
{
  if (current.empty() || entries.empty() || step == 0)
    return {};
  // Folders are compared as texts, so a top-level "Warm.cvp" has folder "" and steps among all the
  // top-level entries.
  const std::string folder = ParentFolderOf(current);
  std::vector<const NavEntry*> inFolder;
  for (const NavEntry& entry : entries)
    if (ParentFolderOf(entry.path) == folder)
      inFolder.push_back(&entry);
  std::sort(inFolder.begin(), inFolder.end(),
            [](const NavEntry* a, const NavEntry* b) { return NavEntryLess(*a, *b); });
  const auto it = std::find_if(inFolder.begin(), inFolder.end(), [&](const NavEntry* e) { return e->path == current; });
  // This also returns nothing when `current` is not among the entries, even though the folder was
  // derived from it.
  if (it == inFolder.end() || inFolder.size() < 2)
    return {};
  return inFolder[Wrap(static_cast<std::size_t>(it - inFolder.begin()), step, inFolder.size())]->path;
}

} // namespace cv9
