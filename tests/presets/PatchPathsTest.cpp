// Names and paths: sanitising and extensions, display names, and how page paths resolve below the
// library root (never outside it) and saved files are named back.
#include "presets/PatchPaths.h"
#include "presets/PresetLibrary.h"
#include "tests/platform/SandboxFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// SanitizePatchFileName, EnsurePatchExtension, HasPatchExtension, IsPatchFileName,
// PatchDisplayName, JoinRelativePath and ParentFolderOf are checked only on strings, so nothing
// here touches the file system.
TEST(PatchNames, SanitisingExtensionsAndDisplayNames)
{
  // The literal holds a NUL, so the string is built with an explicit length (sizeof minus the
  // terminator). The expected result shows '/', '\\', ':', '*', '?', '"', '<', '>', '|' and the
  // NUL removed, while the tab, the dot and the trailing space are kept.
  static constexpr char kName[] = "a/b\\c:d*e?f\"g<h>i|j\0k\tl. ";
  EXPECT_EQ(SanitizePatchFileName(std::string(kName, sizeof kName - 1)), "abcdefghijk\tl. ");

  // Any other last extension (".txt", the ".2" of "Pad v1.2", even ".cv9p") is replaced by a
  // lowercase ".cvp". A ".cvp" in any letter case is kept as written.
  const std::vector<std::pair<const char*, const char*>> ensure = {
      {"/l/x.txt", "/l/x.cvp"}, {"/l/x.CVP", "/l/x.CVP"},  {"/l/Pad v1.2", "/l/Pad v1.cvp"},
      {"/l/Pad", "/l/Pad.cvp"}, {"/l/x.cv9p", "/l/x.cvp"}, {"/l/x.Cvp", "/l/x.Cvp"},
  };
  for (const auto& [in, out] : ensure)
    EXPECT_EQ(EnsurePatchExtension(in), fs::path(out)) << in;

  // Both ".cvp" and ".cv9p" count, in any letter case.
  for (const char* yes : {"a.cvp", "a.CV9P", "dir/b.Cvp"})
    EXPECT_TRUE(HasPatchExtension(yes)) << yes;
  // A name that is only ".cvp" has no extension, and only the last extension counts, so
  // "a.cvp.bak" fails.
  for (const char* no : {"a.txt", "a", ".cvp", "a.cvp.bak"})
    EXPECT_FALSE(HasPatchExtension(no)) << no;

  // "..cvp" passes because its stem "." is not empty.
  for (const char* yes : {"X.CVP", "b.cv9p", "..cvp"})
    EXPECT_TRUE(IsPatchFileName(yes)) << yes;
  for (const char* no : {".cvp", ".cv9p", "notes.txt", "a.cvp.txt", ".", ".."})
    EXPECT_FALSE(IsPatchFileName(no)) << no;
  // ':' starts a stream name only where the system has streams.
  EXPECT_EQ(IsPatchFileName("a.cvp:stream"), kNamesHaveStreams);
  // Where streams exist, the ':' makes this name a stream reference and not a patch name.
  EXPECT_EQ(IsPatchFileName("Pad: Warm.cvp"), !kNamesHaveStreams);
  // With streams the display name stops at the ':'; without them the colon stays part of the name.
  EXPECT_EQ(PatchDisplayName("Pads/Pad: Warm.cvp"), kNamesHaveStreams ? "Pad" : "Pad: Warm");
  EXPECT_TRUE(IsFactoryPatchPath("Bass/Deep.CVP"));
  EXPECT_FALSE(IsFactoryPatchPath("- X/SYSTEM-1m Map.cvm"));

  // An empty path or a folder path gives "Init". Only the last extension is dropped ("x.tar"),
  // '\\' is an ordinary character, a ":s" suffix is cut, and a bare ".cvp" is kept whole.
  const std::vector<std::pair<const char*, const char*>> names = {
      {"dir/", "Init"},       {".cvp", ".cvp"},     {"a.cvp:s", "a"},           {"Pad/Glass.cvp", "Glass"},
      {"x.tar.cvp", "x.tar"}, {"a\\b.cvp", "a\\b"}, {"/abs/Lead.cv9p", "Lead"}, {"", "Init"},
  };
  for (const auto& [path, name] : names)
    EXPECT_EQ(PatchDisplayName(path), name) << path;

  EXPECT_EQ(JoinRelativePath("", "a.cvp"), "a.cvp");
  EXPECT_EQ(JoinRelativePath("A/B", "a.cvp"), "A/B/a.cvp");
  // ParentFolderOf splits only at '/', so a backslash path and a "builtin:" reference both have no
  // folder.
  EXPECT_EQ(ParentFolderOf("A/B/a.cvp"), "A/B");
  EXPECT_EQ(ParentFolderOf("a\\b.cvp"), "");
  EXPECT_EQ(ParentFolderOf("builtin:init"), "");
}

TEST(PatchNames, PagePathsResolveOnlyBelowTheRoot)
{
  // The root is never created: resolution is checked as pure path logic.
  const fs::path root = "/home/u/Documents/Corvel-9";
  // The first four requests are accepted: "." segments drop out, and '\\' and ".." inside a name
  // are plain characters. The rest are rejected: empty, rooted, UNC, drive forms even without a
  // slash, any ".." segment even one that would stay inside, and an embedded NUL (the length 7
  // keeps it in the string).
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"Bass/Deep.cvp", "/home/u/Documents/Corvel-9/Bass/Deep.cvp"},
      {"./Bass/./Deep.cvp", "/home/u/Documents/Corvel-9/Bass/Deep.cvp"},
      {"a\\b.cvp", "/home/u/Documents/Corvel-9/a\\b.cvp"},
      {"Pad..x/a..cvp", "/home/u/Documents/Corvel-9/Pad..x/a..cvp"},
      {"", nullptr},
      {"/Bass/Deep.cvp", nullptr},
      {"\\Bass\\Deep.cvp", nullptr},
      {"\\\\server\\share\\Deep.cvp", nullptr},
      {"C:Deep.cvp", nullptr},
      {"c:/x.cvp", nullptr},
      {"Bass/../Deep.cvp", nullptr},
      {"..", nullptr},
      {"Bass\\..\\..\\x.cvp", nullptr},
      {"Bass/..", nullptr},
      {std::string("a\0b.cvp", 7), nullptr},
  };
  for (const auto& [request, expected] : cases) {
    // The sentinel proves that a rejected request leaves the output argument as it was.
    fs::path file = "untouched";
    EXPECT_EQ(ResolveLibraryPath(request, root, file), expected != nullptr) << request;
    EXPECT_EQ(file, expected ? fs::path(expected) : fs::path("untouched")) << request;
  }
}

TEST(PatchNames, SavedFilesInsideTheLibraryAreRelativeAndOutsideExternal)
{
  const cv9::testing::SandboxFolder sandbox;
  const fs::path root = sandbox / "Corvel-9";
  fs::create_directories(root / "Pads");
  fs::create_directories(sandbox / "elsewhere");
  // The link gives a second spelling of the root, so the test can show that the inside check
  // follows links.
  fs::create_directory_symlink(root, sandbox / "link-to-library");

  EXPECT_EQ(MakeSavedFileRef(root / "Pads/Glass.cvp", root), (json{{"name", "Glass"}, {"path", "Pads/Glass.cvp"}}));
  EXPECT_EQ(MakeSavedFileRef(sandbox / "link-to-library/Pads/a\\b.cvp", root),
            (json{{"name", "a\\b"}, {"path", "Pads/a\\b.cvp"}}))
      << "reached through a link, still inside; a '\\' stays as it is";
  const fs::path outside = sandbox / "elsewhere/Lead.cvp";
  EXPECT_EQ(MakeSavedFileRef(outside, root),
            (json{{"isExternal", true}, {"name", "Lead"}, {"path", outside.string()}}));
  // A sibling folder whose name begins with the root's text is still outside: the test shows
  // containment is not a plain string-prefix match.
  EXPECT_EQ(MakeSavedFileRef(root.string() + "-old/x.cvp", root)["isExternal"], true);

  fs::path file;
  EXPECT_FALSE(ResolveLibraryPath(outside.string(), root, file)) << "an external path is never accepted back";
  fs::path relative;
  EXPECT_FALSE(RelativeToLibraryRoot(root, root, relative)) << "the root itself is no file below it";
}

} // namespace
} // namespace cv9
