// Patch stepping: the folder order of the browser (the page's shared vectors), stepping inside a
// scope or a folder, wrapping.
#include "presets/PatchNavigation.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cv9 {
namespace {

NavEntry E(const char* path, const char* name, bool builtin = false) { return {path, name, builtin}; }

NavEntry FromJson(const nlohmann::json& e) { return {e["path"], e["name"], e["isBuiltin"]}; }

// The folder order is shared with the page's previous/next buttons: both test the same vectors.
TEST(PatchNavigation, FolderOrderAgreesWithThePage)
{
  std::ifstream in(cv9::test::SourceDir() / "tests/vectors/nav-entry-less.json");
  const nlohmann::json vectors = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(vectors.is_object());
  ASSERT_FALSE(vectors["cases"].empty());
  for (const nlohmann::json& c : vectors["cases"]) {
    EXPECT_EQ(NavEntryLess(FromJson(c["a"]), FromJson(c["b"])), c["less"].get<bool>()) << c["what"];
    EXPECT_EQ(NavEntryLess(FromJson(c["b"]), FromJson(c["a"])), c["reverse"].get<bool>()) << c["what"];
  }
  for (const nlohmann::json& s : vectors["sorted"]) {
    std::vector<NavEntry> sorted;
    for (const nlohmann::json& e : s["entries"])
      sorted.push_back(FromJson(e));
    std::vector<NavEntry> shuffled(sorted.rbegin(), sorted.rend());
    std::sort(shuffled.begin(), shuffled.end(), NavEntryLess);
    for (std::size_t i = 0; i < sorted.size(); ++i)
      EXPECT_EQ(shuffled[i].path, sorted[i].path) << s["what"];
  }
}

TEST(PatchNavigation, SteppingInAFolderWrapsAndStaysInTheFolder)
{
  const std::vector<NavEntry> entries = {
      E("b.cvp", "b"), E("A.cvp", "A"), E("C.cvp", "C"), E("Sub/x.cvp", "x"), E("builtin:init", "Init", true),
  };
  struct Case {
    const char* current;
    int step;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"A.cvp", 1, "b.cvp"},
      {"b.cvp", 1, "C.cvp"},
      {"C.cvp", 1, "builtin:init"},
      {"builtin:init", 1, "A.cvp"},
      {"A.cvp", -1, "builtin:init"},
      {"A.cvp", 7, "builtin:init"},
      {"A.cvp", -7, "b.cvp"},
      {"Sub/x.cvp", 1, ""},
      {"gone.cvp", 1, ""},
      {"A.cvp", 0, ""},
      {"", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextPatchInFolder(entries, c.current, c.step), c.expected) << c.current << " " << c.step;
  EXPECT_EQ(NextPatchInFolder({}, "A.cvp", 1), "");
}

TEST(PatchNavigation, SteppingInAScopeKeepsItsOrderOnceAndFallsBackToTheFolder)
{
  const std::vector<NavEntry> entries = {E("X.cvp", "X"), E("Y.cvp", "Y"), E("W.cvp", "W"), E("D/a.cvp", "a"),
                                         E("D/b.cvp", "b")};
  struct Case {
    std::vector<std::string> scope;
    const char* current;
    int step;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{"X.cvp", "Y.cvp", "X.cvp", "Z.cvp"}, "Y.cvp", 1, "X.cvp"}, // the list is X, Y: wrap
      {{"X.cvp", "Y.cvp", "X.cvp", "Z.cvp"}, "Y.cvp", -1, "X.cvp"},
      {{"Y.cvp", "W.cvp", "X.cvp"}, "W.cvp", 7, "X.cvp"}, // 3 paths: +7 is +1
      {{"Y.cvp", "W.cvp", "X.cvp"}, "W.cvp", -7, "Y.cvp"},
      {{"X.cvp", "Y.cvp"}, "D/a.cvp", 1, "D/b.cvp"}, // not in the scope: its folder
      {{"Y.cvp"}, "Y.cvp", 1, ""},                   // a scope of one: no step
      {{}, "X.cvp", 1, "Y.cvp"},                     // no scope: the folder (W, X, Y)
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextPatchInScope(c.scope, entries, c.current, c.step), c.expected) << c.current << " " << c.step;
}

} // namespace
} // namespace cv9
