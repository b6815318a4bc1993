// The factory installer on a small fixture table (a nested folder, a map, a tagged patch): what an
// empty library, user files, a folder in a file's place, old manifests, a forced run, a held lock
// and a second process do; and the built-in table as the build made it.
#include "io/AtomicFile.h"
#include "io/BoundedJson.h"
#include "io/WriteLock.h"
#include "presets/FactoryPresets.h"
#include "presets/PatchDocument.h"
#include "presets/PatchPaths.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/StoppedLockHolder.h"
#include "tests/presets/PresetsTestSupport.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using cv9::testing::ChildProcess;
using cv9::testing::FileText;
using cv9::testing::PatchWithParams;
using cv9::testing::TaggedPatch;
using nlohmann::json;

// Built once and cached in a function-local static, so Rows() and the later comparisons all use
// the same text; a file in the library must match it byte for byte.
const std::string& DeepText()
{
  static const std::string text = FileText(PatchWithParams({{"patch.tune", 0.25}}));
  return text;
}
// The fixture's tagged patch (tags Keys and Electric); the user-files test expects exactly these
// tags to be added to an untagged user file at the same path.
const std::string& TaggedText()
{
  static const std::string text = FileText(TaggedPatch({"Keys", "Electric"}));
  return text;
}
// A map document, not a patch, so it never takes part in tagging; it sits under a folder whose
// name starts with "- ".
const std::string kMapText = "{\"ccMap\": {}}\n";
// A patch that differs from the others by keyMode 1; it is also the text given to the rows with
// invalid paths.
const std::string& LeadText()
{
  static const std::string text = FileText(PatchWithParams({{"patch.keyMode", 1}}));
  return text;
}

// Four rows: a root-level patch, one in a folder, a tagged one two folders deep and a map. Counts
// in the tests add up against these four, e.g. copied 3 + kept 1 on a forced run after three
// removals.
std::vector<FactoryPreset> Rows()
{
  return {{"- Designer/Map.cvm", kMapText},
          {"Bass/Deep.cvp", DeepText()},
          {"Keys/Sub/EP.cvp", TaggedText()},
          {"Lead.cvp", LeadText()}};
}

// Each test gets its own sandbox, holding a library folder and a manifest path under config;
// neither exists until a test or an install creates it.
class FactoryPresetsTest : public ::testing::Test {
protected:
  // A library folder of its own per test: the installer remembers handled folders per process.
  FactoryInstallResult Install(bool force, const std::vector<FactoryPreset>& rows = Rows())
  {
    // Every install here records version 1.0.23; without force, a folder already handled in this
    // process or marked at that version in the manifest is skipped.
    return FactoryPresets::Install(mLibrary, mManifest, "1.0.23", rows, force);
  }
  // The parse result is ignored: an unreadable manifest leaves a value with no "roots", which
  // Marked() then treats as unmarked.
  json Manifest() const
  {
    json manifest;
    ParseJsonBounded(mSandbox.ReadText("config/Corvel-9/factory-presets.json"), manifest);
    return manifest;
  }
  // Manifest keys are the canonical folder path as text; fs::canonical throws if the folder is
  // absent, so this is only called after an install has created it.
  std::string Key() const { return PathText(fs::canonical(mLibrary)); }
  bool Marked() const
  {
    const json manifest = Manifest();
    return manifest.contains("roots") && manifest["roots"].contains(Key());
  }
  // Walks the whole sandbox, the library and the settings folder alike, for the writers'
  // ".cv9-install-" prefix; the result is sorted so a test can compare it with a fixed list.
  std::vector<std::string> Leftovers() const
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(mSandbox.Path()))
      if (entry.path().filename().string().starts_with(".cv9-install-"))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  cv9::testing::PresetsSandbox mSandbox;
  // Only a path: the install creates the folder.
  fs::path mLibrary = mSandbox / "documents/Corvel-9";
  fs::path mManifest = mSandbox / "config/Corvel-9/factory-presets.json";
};

TEST_F(FactoryPresetsTest, AnEmptyLibraryGetsEveryFileOnceAndTheFolderIsMarked)
{
  // An empty library: all four rows are copied and none kept.
  const FactoryInstallResult first = Install(false);
  EXPECT_TRUE(first.attempted);
  EXPECT_EQ(first.copied, 4u);
  EXPECT_EQ(first.kept, 0u);
  EXPECT_EQ(first.failed, 0u) << first.firstError;
  for (const FactoryPreset& row : Rows())
    EXPECT_EQ(mSandbox.ReadText(mLibrary / row.relativePath), row.text) << row.relativePath;
  // The exact text: 2-space indentation, sorted keys, one root mapping the canonical folder to the
  // install version, schemaVersion 2 and a final line feed.
  EXPECT_EQ(mSandbox.ReadText(mManifest),
            "{\n  \"roots\": {\n    \"" + Key() + "\": \"1.0.23\"\n  },\n  \"schemaVersion\": 2\n}\n");
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_FALSE(FactoryPresets::AnyMissing(mLibrary, Rows()));

  // Again in this process: nothing at all. In a new process: the manifest says it is done.
  EXPECT_FALSE(Install(false).attempted);
  // The file is removed after marking, so the child's result shows whether the manifest alone
  // stops the run.
  fs::remove(mLibrary / "Lead.cvp");
  // The lambda runs in another process, and its returned string comes back through Wait().
  ChildProcess child([&] {
    FactoryPresets::test::ForgetSyncedRoots(); // a new process knows only the manifest
    const FactoryInstallResult again = Install(false);
    // std::to_string on the bool gives "0" or "1", so a skipped run reads "0 0".
    return std::to_string(again.attempted) + " " + std::to_string(again.copied);
  });
  EXPECT_EQ(child.Wait(), "0 0");
  // The skipped run put nothing back.
  EXPECT_TRUE(FactoryPresets::AnyMissing(mLibrary, Rows()));

  // Forced: exactly the missing files come back.
  fs::remove(mLibrary / "Bass/Deep.cvp");
  fs::remove(mLibrary / "- Designer/Map.cvm");
  // Three files are missing (Lead, Deep, Map) and EP is still there, so 3 are copied and 1 is
  // kept.
  const FactoryInstallResult forced = Install(true);
  EXPECT_EQ(forced.copied, 3u);
  EXPECT_EQ(forced.kept, 1u);
  EXPECT_EQ(forced.failed, 0u);
}

TEST_F(FactoryPresetsTest, UserFilesAreKeptAndUntaggedOnesGetTheFactoryTags)
{
  json edited = PatchWithParams({{"patch.tune", 0.75}});
  edited["meta"] = {{"author", "me"}};
  // An edited patch without tags at EP's factory path; the factory's EP carries tags.
  mSandbox.WriteText("documents/Corvel-9/Keys/Sub/EP.cvp", FileText(edited));
  const std::string ownTags = FileText(TaggedPatch({"Mine"}));
  // A user file with its own tags at Lead's path: kept and left without factory tags.
  mSandbox.WriteText("documents/Corvel-9/Lead.cvp", ownTags);
  // Map and Deep are copied and both user files are kept; only EP lacks tags, so tagged is 1.
  const FactoryInstallResult result = Install(false);
  EXPECT_EQ(result.copied, 2u);
  EXPECT_EQ(result.kept, 2u);
  EXPECT_EQ(result.tagged, 1u);
  EXPECT_EQ(result.tagFailed, 0u);
  // The expected EP is the user's document, its author and tune included, with only meta.tags
  // added.
  edited["meta"]["tags"] = {"Keys", "Electric"};
  EXPECT_EQ(mSandbox.ReadText(mLibrary / "Keys/Sub/EP.cvp"), FileText(edited)) << "only the tags are added";
  EXPECT_EQ(mSandbox.ReadText(mLibrary / "Lead.cvp"), ownTags);
}

// Killed writers' folders (marked as theirs) in the library and in the settings folder are swept;
// a fresh one may belong to a writer at work, and a user's folder of that name is left and logged
// once however often the sweep meets it.
TEST_F(FactoryPresetsTest, AnInstallSweepsWhatKilledWritersLeftInItsFoldersAndNothingElse)
{
  // Three stale writer folders, each holding the install marker and aged two days: at the library
  // root, nested in the library and beside the manifest.
  for (const char* stale : {"documents/Corvel-9/.cv9-install-1-0", "documents/Corvel-9/Keys/Sub/.cv9-install-2-5",
                            "config/Corvel-9/.cv9-install-4-0"}) {
    mSandbox.WriteText(fs::path(stale) / "content", TaggedText());
    mSandbox.WriteText(fs::path(stale) / kInstallMarkerName, "");
    mSandbox.Age(stale, 2 * 24 * 3600);
  }
  // Marked but not aged, so it may belong to a writer at work and must stay.
  mSandbox.WriteText("documents/Corvel-9/Bass/.cv9-install-3-0/content", DeepText());
  mSandbox.WriteText(std::string("documents/Corvel-9/Bass/.cv9-install-3-0/") + kInstallMarkerName, "");
  // The writer prefix but no marker, aged: it holds a user's file, so it is left.
  mSandbox.WriteText("documents/Corvel-9/.cv9-install-5-5/keep.txt", "mine");
  mSandbox.Age("documents/Corvel-9/.cv9-install-5-5", 2 * 24 * 3600);
  EXPECT_EQ(Install(false).failed, 0u);
  // The log names the canonical path, so the expected message is built from it.
  const std::string user = (fs::canonical(mLibrary) / ".cv9-install-5-5").string();
  // Sorted order puts the root's ".cv9-install-5-5" before "Bass/…" because '.' sorts before 'B'.
  EXPECT_EQ(Leftovers(), (std::vector<std::string>{(mLibrary / ".cv9-install-5-5").string(),
                                                   (mLibrary / "Bass/.cv9-install-3-0").string()}));
  EXPECT_EQ(mSandbox.ReadText(mLibrary / ".cv9-install-5-5/keep.txt"), "mine");

  // A second sweep meets the user's folder again; the count below must still be one.
  RemoveStaleInstallFolders(fs::canonical(mLibrary));
  const auto log = mSandbox.LogMessages();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "AtomicFile: left " + user + ": it holds more than a writer's temporary files"),
            1);
}

TEST_F(FactoryPresetsTest, AFileNestedBeyondTheLimitAtAFactoryPathIsKeptUntouched)
{
  // One hundred nested arrays put the file beyond the bounded reader's nesting limit. It is kept
  // as it stands, with neither a tag nor a tag failure counted.
  const std::string deep =
      R"({"format": "com.corvel9.patch", "x": )" + std::string(100, '[') + std::string(100, ']') + "}";
  mSandbox.WriteText("documents/Corvel-9/Keys/Sub/EP.cvp", deep);
  const FactoryInstallResult result = Install(false);
  EXPECT_EQ(result.failed, 0u);
  EXPECT_EQ(result.tagged + result.tagFailed, 0u);
  EXPECT_EQ(mSandbox.ReadText(mLibrary / "Keys/Sub/EP.cvp"), deep);
}

TEST_F(FactoryPresetsTest, FailuresAreCountedAndLeaveTheFolderUnmarked)
{
  // A folder in Lead's place: that row fails with "Is a directory" while the other three still
  // copy, and the folder stays unmarked, so a later run tries again.
  fs::create_directories(mLibrary / "Lead.cvp");
  const FactoryInstallResult folder = Install(false);
  EXPECT_EQ(folder.failed, 1u);
  EXPECT_EQ(folder.copied, 3u);
  EXPECT_EQ(folder.firstError, PathText(fs::canonical(mLibrary) / "Lead.cvp") + ": Is a directory");
  EXPECT_FALSE(Marked());
  // With the folder gone, Lead is the only missing file for the forced run below.
  fs::remove(mLibrary / "Lead.cvp");

  std::vector<FactoryPreset> rows = Rows();
  // One path climbs out of the library and one is absolute: both fail as "Invalid argument", and
  // the first error follows row order, so the one inserted at the front is reported.
  rows.insert(rows.begin(), FactoryPreset{"../x.cvp", LeadText()});
  rows.push_back(FactoryPreset{"/abs.cvp", LeadText()});
  const FactoryInstallResult invalid = Install(true, rows);
  EXPECT_EQ(invalid.failed, 2u);
  // Only Lead is copied; the other three already exist and are kept.
  EXPECT_EQ(invalid.copied, 1u);
  EXPECT_EQ(invalid.firstError, "../x.cvp: Invalid argument");
  EXPECT_FALSE(fs::exists(mSandbox / "documents/x.cvp"));
  EXPECT_FALSE(Marked());
}

TEST_F(FactoryPresetsTest, OldOrForeignManifestsAreReplaced)
{
  // An old schema, non-JSON text, a manifest without roots and roots as an array: each is replaced
  // by one holding only this folder.
  for (const char* old : {R"({"roots": {}, "schemaVersion": 1})", "not json", R"({"schemaVersion": 2})",
                          R"({"roots": [], "schemaVersion": 2})"}) {
    mSandbox.WriteText("config/Corvel-9/factory-presets.json", old);
    const FactoryInstallResult result = Install(true);
    EXPECT_EQ(result.failed, 0u) << old;
    EXPECT_EQ(Manifest(), (json{{"roots", {{Key(), "1.0.23"}}}, {"schemaVersion", 2}})) << old;
  }
  // A manifest marking this folder with another version: installed again, marked anew.
  mSandbox.WriteText("config/Corvel-9/factory-presets.json",
                     json{{"roots", {{Key(), "1.0.22"}, {"/other", "1.0.23"}}}, {"schemaVersion", 2.0}}.dump());
  // Clears this process's memory so that only the manifest decides; it marks this folder at 1.0.22
  // and gives schemaVersion as 2.0.
  FactoryPresets::test::ForgetSyncedRoots();
  EXPECT_TRUE(Install(false).attempted);
  // The other root survives, so a schemaVersion of 2.0 was read as valid; only this folder's
  // version changes.
  EXPECT_EQ(Manifest()["roots"], (json{{Key(), "1.0.23"}, {"/other", "1.0.23"}}));
}

// A process that holds the lock and is stopped: the wait for it ends at the bound, as one failure.
TEST_F(FactoryPresetsTest, ALockHeldBeyondTheBoundIsOneFailureAndNothingIsWritten)
{
  // The lock file lives beside the manifest, so its folder must exist.
  fs::create_directories(mManifest.parent_path());
  // A 100 ms bound keeps the test short; the -1 after the block is set before any check can fail
  // and return early.
  test::SetLockWaitMs(100);
  FactoryInstallResult result;
  {
    // While in scope, a stopped process holds the manifest's lock; leaving the block ends it
    // before the later installs.
    cv9::testing::StoppedLockHolder holder(mManifest.string() + ".lock");
    ASSERT_TRUE(holder.Stopped());
    result = Install(false);
  }
  test::SetLockWaitMs(-1);
  EXPECT_TRUE(result.attempted);
  EXPECT_EQ(result.failed, 1u);
  EXPECT_EQ(result.copied, 0u);
  EXPECT_EQ(result.firstError, PathText(mManifest) + ": The library is busy");
  // Nothing written: no manifest and the files are still missing.
  EXPECT_FALSE(fs::exists(mManifest));
  EXPECT_TRUE(FactoryPresets::AnyMissing(mLibrary, Rows()));
  EXPECT_FALSE(Install(false).attempted) << "handled in this process until a forced run";
  // With the lock free, a forced run copies all four.
  EXPECT_EQ(Install(true).copied, 4u);
}

// The manifest is a pipe (or a link to one): refused by name, left as it is, nothing installed.
TEST_F(FactoryPresetsTest, AManifestThatIsNotARegularFileIsLeftAsItIs)
{
  fs::create_directories(mManifest.parent_path());
  ASSERT_EQ(::mkfifo((mSandbox / "config/pipe").c_str(), 0644), 0);
  // A relative link from config/Corvel-9 to config/pipe, so the check has to look through the link
  // to reach the fifo.
  fs::create_symlink("../pipe", mManifest);
  const FactoryInstallResult result = Install(false);
  EXPECT_EQ(result.failed, 1u);
  EXPECT_EQ(result.copied, 0u);
  EXPECT_EQ(result.firstError, PathText(mManifest) + ": Not a regular file");
  EXPECT_TRUE(fs::is_symlink(mManifest));
  EXPECT_TRUE(fs::is_fifo(mSandbox / "config/pipe"));
}

TEST_F(FactoryPresetsTest, TwoProcessesInstallingAtOnceWriteEachFileOnce)
{
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < 2; ++i)
    children.push_back(std::make_unique<ChildProcess>([&] {
      const FactoryInstallResult r = Install(false);
      return std::to_string(r.copied) + " " + std::to_string(r.kept);
    }));
  std::size_t copied = 0;
  for (auto& child : children) {
    const std::string result = child->Wait();
    // std::stoul reads the leading copied count and stops at the space; the sum must equal the
    // four rows, each file written by exactly one process.
    copied += std::stoul(result);
  }
  EXPECT_EQ(copied, Rows().size());
  for (const FactoryPreset& row : Rows())
    EXPECT_EQ(mSandbox.ReadText(mLibrary / row.relativePath), row.text);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FactoryPresetsTest, MissingMeansNotARegularFileAndFoldersResolveStepByStep)
{
  ASSERT_EQ(Install(false).failed, 0u);
  // Lead becomes a link to a file elsewhere; AnyMissing follows the link.
  fs::rename(mLibrary / "Lead.cvp", mSandbox / "elsewhere.cvp");
  fs::create_symlink(mSandbox / "elsewhere.cvp", mLibrary / "Lead.cvp");
  EXPECT_FALSE(FactoryPresets::AnyMissing(mLibrary, Rows())) << "a link to a file counts";
  fs::remove(mLibrary / "Lead.cvp");
  // A folder in a file's place counts as missing.
  fs::create_directory(mLibrary / "Lead.cvp");
  EXPECT_TRUE(FactoryPresets::AnyMissing(mLibrary, Rows()));
  EXPECT_TRUE(FactoryPresets::AnyMissing(mSandbox / "no-library", Rows()));
  EXPECT_FALSE(fs::exists(mSandbox / "no-library")) << "the check creates nothing";

  std::error_code ec;
  // Without creation, a missing folder gives an empty path and no_such_file_or_directory.
  EXPECT_EQ(ResolveFolderPath(mSandbox / "a/b", false, ec), fs::path());
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  mSandbox.WriteText("file", "x");
  // With creation, a regular file on the way gives not_a_directory.
  EXPECT_EQ(ResolveFolderPath(mSandbox / "file/sub", true, ec), fs::path());
  EXPECT_EQ(ec, std::errc::not_a_directory);
  ec.clear();
  // "." steps are resolved away, giving a/b, which is created.
  EXPECT_EQ(ResolveFolderPath(mSandbox / "a/./b", true, ec), mSandbox / "a/b");
  EXPECT_FALSE(ec);
}

// Mutated manifests (fixed seed, bounded): never a crash; a manifest that is not valid is replaced,
// so the installation goes on and marks the folder.
TEST_F(FactoryPresetsTest, AnyManifestTextIsReadSafely)
{
  // Installs first so the folder exists for Key().
  ASSERT_EQ(Install(false).failed, 0u);
  // The seed manifest is valid: another root plus this folder at the current version.
  const std::string seed = json{{"roots", {{"/a", "1.0.22"}, {Key(), "1.0.23"}}}, {"schemaVersion", 2}}.dump();
  // A fixed seed makes the 150 mutations the same on every run.
  std::mt19937 rng(4120);
  for (int i = 0; i < 150; ++i) {
    const std::string text = cv9::testing::MutateJson(seed, rng);
    mSandbox.WriteText("config/Corvel-9/factory-presets.json", text);
    // Forced, so each mutated manifest is read and rewritten; every run must succeed and leave
    // this folder marked.
    const FactoryInstallResult result = Install(true);
    ASSERT_EQ(result.failed, 0u) << text << ": " << result.firstError;
    ASSERT_TRUE(Marked()) << text;
  }
}

TEST(FactoryTable, TheBuiltInTableHoldsEveryFactoryFileOnce)
{
  // Every regular file under resources/factory except README.md, by generic relative path, is
  // expected to have a row.
  const fs::path factory = cv9::test::SourceDir() / "resources/factory";
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(factory))
    if (entry.is_regular_file() && entry.path().filename() != "README.md")
      files.insert(entry.path().lexically_relative(factory).generic_string());
  std::set<std::string> rows;
  // Each row: a library-relative path seen once, text the bounded parser accepts, and a loadable
  // patch where the path is a patch path.
  for (const FactoryPreset& row : kFactoryPresets) {
    EXPECT_TRUE(IsLibraryRelativePath(row.relativePath)) << row.relativePath;
    EXPECT_TRUE(rows.insert(std::string(row.relativePath)).second) << row.relativePath;
    json document;
    EXPECT_TRUE(ParseJsonBounded(row.text, document)) << row.relativePath;
    if (IsFactoryPatchPath(row.relativePath)) {
      EXPECT_TRUE(IsLoadablePatch(document)) << row.relativePath;
    }
  }
  // Equal sets: no file without a row and no row without a file.
  EXPECT_EQ(rows, files);
  EXPECT_EQ(FactoryPresets::PathSet().size(), kFactoryPresets.size());
  // Strictly ascending paths, which also rules out duplicates.
  for (std::size_t i = 1; i < kFactoryPresets.size(); ++i)
    EXPECT_LT(kFactoryPresets[i - 1].relativePath, kFactoryPresets[i].relativePath);
}

} // namespace
} // namespace cv9
