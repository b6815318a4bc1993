// The library scan and the listing: order, what is listed and how, link loops, the folder cap,
// names with ':' and names that are not UTF-8, writers' temporary folders, an unreadable root, a
// failed factory synchronisation, and the directly written message against the JSON library's own
// text.
#include "presets/PresetLibrary.h"
#include "io/AtomicFile.h"
#include "io/WholeFile.h"
#include "presets/FactoryTable.h"
#include "presets/PatchPaths.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using cv9::testing::FileText;
using cv9::testing::PatchWithParams;
using cv9::testing::TaggedPatch;
using nlohmann::json;

// Uses the library's own compact form (no indent, non-ASCII kept as is, invalid UTF-8 replaced by
// U+FFFD) as the reference for LibraryMessageText.
std::string Dump(const LibraryListing& listing)
{
  return LibraryMessageJson(listing).dump(-1, ' ', false, json::error_handler_t::replace);
}

class PresetLibraryTest : public ::testing::Test {
protected:
  // Every test starts with an existing, empty library root.
  PresetLibraryTest() { fs::create_directories(mRoot); }

  // Each listing also checks that the directly written text equals Dump of the same listing, then
  // parses it for the test.
  json List()
  {
    const LibraryListing listing = PresetLibrary::BuildListing(mRoot, "1.0.23");
    const std::string text = LibraryMessageText(listing);
    EXPECT_EQ(text, Dump(listing)) << "the direct text is the JSON library's text";
    return json::parse(text);
  }
  // The entries of the listing that are not factory patches, in their order.
  static json UserEntries(const json& message)
  {
    json entries = json::array();
    for (const json& entry : message["patches"])
      if (!entry.value("isFactory", false))
        entries.push_back(entry);
    return entries;
  }
  static std::vector<std::string> Paths(const json& entries)
  {
    std::vector<std::string> paths;
    for (const json& entry : entries)
      paths.push_back(entry["path"]);
    return paths;
  }
  // Rereads the whole log on every call and counts messages with the prefix, so a count covers
  // everything logged since the sandbox was made.
  std::size_t LogCount(const std::string& prefix) const
  {
    const auto messages = mSandbox.LogMessages();
    return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(prefix); });
  }

  cv9::testing::PresetsSandbox mSandbox;
  // mRoot is declared after mSandbox and so is initialised after it; swapping the two would read
  // an unconstructed sandbox.
  fs::path mRoot = mSandbox.Library();
};

TEST_F(PresetLibraryTest, PatchFilesAreListedByPathWithTheirFactsAndInitLast)
{
  // Expected facts: keyMode 0.4*3=1.2 gives 1, and assignMode 0.875*4=3.5 gives 4.
  json tagged = PatchWithParams({{"patch.keyMode", 0.4}, {"patch.assignMode", 0.875}});
  tagged["meta"] = {{"tags", {"Pad", "Warm"}}};
  mSandbox.WriteText("documents/Corvel-9/A/b.cvp", FileText(tagged));
  mSandbox.WriteText("documents/Corvel-9/a.cvp", FileText(PatchWithParams({{"patch.keyMode", 0}})));
  mSandbox.WriteText("documents/Corvel-9/B.cv9p", R"({"format": "other"})");
  json textTags = PatchWithParams(json::object());
  textTags["meta"] = {{"tags", "Pad"}};
  mSandbox.WriteText("documents/Corvel-9/X.CVP", FileText(textTags));
  // None of these is listed: two lack a patch extension, and ".cvp" is only an extension.
  for (const char* ignored : {"notes.txt", ".cvp", "A/readme.md"})
    mSandbox.WriteText(fs::path("documents/Corvel-9") / ignored, FileText(TaggedPatch({"x"})));
  fs::create_directory_symlink(mRoot, mRoot / "A/loop"); // back to an ancestor: scanned once

  // The first listing installs the factory set beside the user's files: each of its patches is
  // listed once and marked; nothing else is.
  const json message = List();
  // Every factory entry must appear exactly once; a duplicate makes insert return false.
  std::set<std::string> factoryListed;
  for (const json& entry : message["patches"]) {
    if (entry.value("isFactory", false)) {
      EXPECT_TRUE(factoryListed.insert(entry["path"]).second) << entry["path"];
    }
  }
  // The expected set is the factory rows with a patch extension.
  std::set<std::string> factoryPatches;
  for (const FactoryPreset& row : kFactoryPresets)
    if (HasPatchExtension(fs::path(std::string(row.relativePath))))
      factoryPatches.emplace(row.relativePath);
  EXPECT_EQ(factoryListed, factoryPatches);

  const json p = UserEntries(message);
  // User entries come in byte order of their path, so upper case sorts before lower case, and
  // "builtin:init" comes last.
  EXPECT_EQ(Paths(p), (std::vector<std::string>{"A/b.cvp", "B.cv9p", "X.CVP", "a.cvp", "builtin:init"}));
  EXPECT_EQ(p[0], (json{{"assignMode", 4},
                        {"isWhole", false},
                        {"keyMode", 1},
                        {"name", "b"},
                        {"path", "A/b.cvp"},
                        {"tags", {"Pad", "Warm"}}}));
  // A file that is not a patch document is still listed, with only its name, path and isWhole
  // false.
  EXPECT_EQ(p[1], (json{{"isWhole", false}, {"name", "B"}, {"path", "B.cv9p"}})) << "not a patch document";
  // Tags stored as a text give no "tags" member at all.
  EXPECT_EQ(p[2], (json{{"isWhole", false}, {"name", "X"}, {"path", "X.CVP"}})) << "tags only from an array";
  EXPECT_EQ(p[3], (json{{"isWhole", true}, {"keyMode", 0}, {"name", "a"}, {"path", "a.cvp"}}));
  EXPECT_EQ(p[4], (json{{"isBuiltin", true}, {"name", "Init"}, {"path", "builtin:init"}}));
  EXPECT_EQ(message["presetRoot"], PathText(mRoot));
  EXPECT_EQ(message["factoryPresetsMissing"], false);
  EXPECT_FALSE(message.contains("accessError"));
  EXPECT_FALSE(message.contains("factorySyncError"));

  // The first listing of the folder synchronises the factory files once and logs it; later ones
  // in this process do neither.
  EXPECT_EQ(LogCount("FactoryPresets: copied=" + std::to_string(kFactoryPresets.size()) +
                     " kept=0 failed=0 tagged=0 tagFailed=0 root=" + PathText(mRoot) + " error="),
            1u);
  List();
  EXPECT_EQ(LogCount("FactoryPresets:"), 1u);
}

// A name with ':' is an ordinary name on this system; the temporary folders of writers hold no
// patches, and one that a killed writer left is removed.
TEST_F(PresetLibraryTest, ColonNamesAreListedAndWhatKilledWritersLeftIsSwept)
{
  mSandbox.WriteText("documents/Corvel-9/Pads/Pad: Warm.cvp", FileText(TaggedPatch({"Warm"})));
  // This temporary folder has the marker and is aged 120 seconds, so the scan sweeps it away.
  mSandbox.WriteText("documents/Corvel-9/Pads/.cv9-install-99-0/content", std::string(6000, 'x'));
  mSandbox.WriteText(std::string("documents/Corvel-9/Pads/.cv9-install-99-0/") + kInstallMarkerName, "");
  mSandbox.Age("documents/Corvel-9/Pads/.cv9-install-99-0", 120);
  // This one has no marker and is fresh, so it is kept; its content is still not listed.
  mSandbox.WriteText("documents/Corvel-9/.cv9-install-99-1/content.cvp", FileText(TaggedPatch({"x"})));

  const json p = UserEntries(List());
  // On a system with streams the colon name is not a patch name and is not listed.
  if (kNamesHaveStreams) {
    EXPECT_EQ(Paths(p), std::vector<std::string>{"builtin:init"});
  } else {
    EXPECT_EQ(Paths(p), (std::vector<std::string>{"Pads/Pad: Warm.cvp", "builtin:init"}));
    EXPECT_EQ(p[0]["name"], "Pad: Warm");
    EXPECT_EQ(p[0]["tags"], json::array({"Warm"}));
  }
  EXPECT_FALSE(fs::exists(mRoot / "Pads/.cv9-install-99-0"));
  EXPECT_TRUE(fs::exists(mRoot / ".cv9-install-99-1/content.cvp")) << "a writer may still be at work";
}

TEST_F(PresetLibraryTest, ARootThatCannotBeListedStillAnswersWithInit)
{
  fs::remove(mRoot);
  // A regular file stands where the root folder should be.
  mSandbox.WriteText("documents/Corvel-9", "a file where the library should be");
  const json message = List();
  EXPECT_EQ(message["accessError"], true);
  EXPECT_EQ(message["accessErrorDetail"], "Not a directory");
  EXPECT_EQ(Paths(message["patches"]), std::vector<std::string>{"builtin:init"});
  EXPECT_EQ(message["presetRoot"], PathText(mRoot));
  // Only the key's presence is checked; its value is not pinned down.
  EXPECT_TRUE(message.contains("factoryPresetsMissing"));
  EXPECT_EQ(LogCount("PresetLibrary access error: Not a directory (20) root=" + PathText(mRoot)), 1u);
  EXPECT_EQ(LogCount("FactoryPresets:"), 0u) << "no synchronisation without a library";
}

TEST_F(PresetLibraryTest, AFailedFactorySynchronisationShowsInTheListing)
{
  // With a file where the settings folder should be, the manifest cannot be written, so the
  // factory sync fails.
  fs::remove_all(mSandbox / "config");
  mSandbox.WriteText("config", "a file where the settings folder should be");
  const json message = List();
  const std::string manifest = PathText(mSandbox / "config/Corvel-9/factory-presets.json");
  EXPECT_EQ(message["factorySyncError"], manifest + ": Not a directory");
  // The root stays empty when the sync fails, so Init is the only entry.
  EXPECT_EQ(Paths(message["patches"]), std::vector<std::string>{"builtin:init"});
}

TEST_F(PresetLibraryTest, AtMost4096FoldersAreScanned)
{
  // One file in each of kMaxFolders+4 subfolders gives more folders than the cap.
  const int folders = PresetLibrary::kMaxFolders + 4;
  for (int i = 0; i < folders; ++i)
    mSandbox.WriteText("documents/Corvel-9/" + std::to_string(i) + "/p.cvp", "{}");
  // The root is the first folder taken.
  EXPECT_EQ(PresetLibrary::ScanFolder(mRoot).size(), static_cast<std::size_t>(PresetLibrary::kMaxFolders - 1));
}

TEST_F(PresetLibraryTest, NamesThatAreNotUtf8AreSkippedAndLoggedOnce)
{
  // A bad name on a file skips that file; a bad name on a folder skips the folder with everything
  // in it.
  mSandbox.WriteText("documents/Corvel-9/bad\xFF.cvp", "{}");
  mSandbox.WriteText("documents/Corvel-9/dir\xFE/inside.cvp", "{}");
  mSandbox.WriteText("documents/Corvel-9/good \xC3\xA9.cvp", "{}");
  EXPECT_EQ(Paths(UserEntries(List())), (std::vector<std::string>{"good \xC3\xA9.cvp", "builtin:init"}));
  List();
  // The offending byte is logged escaped, and the second listing adds no message.
  EXPECT_EQ(LogCount("PresetLibrary: skipped a name that is not UTF-8: bad\\xFF.cvp"), 1u);
  EXPECT_EQ(LogCount("PresetLibrary: skipped a name that is not UTF-8: dir\\xFE"), 1u);
  EXPECT_EQ(LogCount("PresetLibrary: skipped"), 2u);
}

TEST_F(PresetLibraryTest, FilesAboveThePatchCapAreSkippedAndLoggedOnce)
{
  mSandbox.WriteText("documents/Corvel-9/huge.cvp", "{}");
  mSandbox.WriteText("documents/Corvel-9/at cap.cvp", "{}");
  // The cap is inclusive: a file of exactly kPatchDocumentCap bytes is listed, and one byte more
  // is skipped.
  fs::resize_file(mRoot / "huge.cvp", kPatchDocumentCap + 1); // sparse: costs no disk
  fs::resize_file(mRoot / "at cap.cvp", kPatchDocumentCap);
  EXPECT_EQ(Paths(UserEntries(List())), (std::vector<std::string>{"at cap.cvp", "builtin:init"}));
  List();
  EXPECT_EQ(LogCount("PresetLibrary: skipped, File too large: " + (mRoot / "huge.cvp").string()), 1u);
  EXPECT_EQ(LogCount("PresetLibrary: skipped"), 1u);
}

TEST(LibraryMessage, TheDirectTextIsTheJsonLibrarysCompactText)
{
  // The name covers JSON escapes, control characters, DEL and non-ASCII text; the tags include an
  // empty string, a quote and a control character.
  LibraryEntry odd;
  odd.name = "q\"b\\s/\b\f\n\r\t\x01\x1F\x7F é 日本";
  odd.path = "dir/" + odd.name + ".cvp";
  odd.info = PatchInfo{2, 0, true, {"", "t\"ag", "\x02"}};
  odd.isFactory = true;
  // This entry has no info, so only its name and path are written.
  LibraryEntry unknown;
  unknown.name = "u";
  unknown.path = "u.cvp";
  LibraryEntry partial;
  partial.name = "p";
  partial.path = "p.cvp";
  // The info has a -1 field and an empty tag list, to check how missing facts are written.
  partial.info = PatchInfo{-1, 4, false, {}};
  LibraryEntry init;
  init.name = "Init";
  init.path = "builtin:init";
  init.isBuiltin = true;

  // The four listings are a plain one, one with an access error and missing factory presets, one
  // with a sync error, and a default one whose only set field is a root that is not UTF-8.
  std::vector<LibraryListing> listings(4);
  listings[0].presetRoot = "/home/u/Documents/Corvel-9";
  listings[0].patches = {odd, unknown, partial, init};
  listings[1] = listings[0];
  listings[1].accessErrorDetail = "Permission denied";
  listings[1].factoryPresetsMissing = true;
  listings[2] = listings[0];
  listings[2].factorySyncError = "/x/factory-presets.json: Resource temporarily unavailable";
  listings[3].presetRoot = "/home/\xFF\xC3/Corvel-9"; // a root that is not UTF-8 is sent with U+FFFD
  for (const LibraryListing& listing : listings)
    EXPECT_EQ(LibraryMessageText(listing), Dump(listing));
}

} // namespace
} // namespace cv9
