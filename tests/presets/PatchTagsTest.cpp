// Tags in documents and files, the tag carry-over of a save, the factory tag merge, and the
// patch-information cache (reread only on a change of size or write time; misses remembered).
#include "io/BoundedJson.h"
#include "presets/PatchInfoCache.h"
#include "presets/PatchTags.h"
#include "io/WholeFile.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using cv9::testing::FileText;
using cv9::testing::PatchWithParams;
using cv9::testing::TaggedPatch;
using nlohmann::json;

// SetDocumentTags returns true for every object document; removing the tags also drops a "meta"
// that is left empty.
TEST(PatchTags, SettingAndRemovingTagsKeepsEverythingElseOfMeta)
{
  struct Case {
    const char* what;
    const char* document;
    std::optional<TagList> tags;
    const char* expected;
  };
  // Setting an empty TagList writes "tags": [] and does not remove it. A non-object "meta" is
  // overwritten when tags are set, but left alone when they are removed.
  const std::vector<Case> cases = {
      {"add to a file without meta", R"({"a": 1})", TagList{"Pad", "Warm"},
       R"({"a": 1, "meta": {"tags": ["Pad", "Warm"]}})"},
      {"remove the only member", R"({"meta": {"tags": ["x"]}})", std::nullopt, R"({})"},
      {"remove keeps other members", R"({"meta": {"author": "me", "tags": ["x"]}})", std::nullopt,
       R"({"meta": {"author": "me"}})"},
      {"an empty list stays", R"({"meta": {"tags": ["x"]}})", TagList{}, R"({"meta": {"tags": []}})"},
      {"a meta that is no object is replaced", R"({"meta": 5})", TagList{"a"}, R"({"meta": {"tags": ["a"]}})"},
      {"and left alone by a removal", R"({"meta": 5})", std::nullopt, R"({"meta": 5})"},
      {"other members of an emptied meta", R"({"meta": {}})", std::nullopt, R"({})"},
  };
  for (const Case& c : cases) {
    json document = json::parse(c.document);
    EXPECT_TRUE(SetDocumentTags(document, c.tags)) << c.what;
    EXPECT_EQ(document, json::parse(c.expected)) << c.what;
  }
  // A document that is not an object is refused and left unchanged.
  json array = json::array();
  EXPECT_FALSE(SetDocumentTags(array, TagList{"a"}));
  EXPECT_EQ(array, json::array());

  // Only string elements are kept, in their order; nested arrays and other types drop out, and a
  // value that is not an array gives an empty list.
  EXPECT_EQ(JsonToStringList(json::parse(R"(["a", 3, "b", null, ["c"]])")), (TagList{"a", "b"}));
  EXPECT_EQ(JsonToStringList(json("a")), TagList{});
}

// The value is scaled by the count and rounded half away from zero, with the last argument as the
// highest index. For example 0.875*4=3.5 gives 4, 0.125*4=0.5 gives 1 and 0.4*3=1.2 gives 1.
// 1.5*4=6 is capped at 4, and a text or a missing member gives -1.
TEST(PatchTags, ChoiceIndexesRoundHalfAwayFromZero)
{
  const json params = json::parse(R"({"a": 0.875, "b": 0.125, "c": 0.4, "d": 1.5, "e": "1", "f": 0})");
  EXPECT_EQ(ReadChoiceIndex(params, "a", 4), 4);
  EXPECT_EQ(ReadChoiceIndex(params, "b", 4), 1);
  EXPECT_EQ(ReadChoiceIndex(params, "c", 3), 1);
  EXPECT_EQ(ReadChoiceIndex(params, "d", 4), 4);
  EXPECT_EQ(ReadChoiceIndex(params, "e", 4), -1);
  EXPECT_EQ(ReadChoiceIndex(params, "f", 3), 0);
  EXPECT_EQ(ReadChoiceIndex(params, "missing", 3), -1);
}

// Each test gets a fresh sandbox, so files and permissions never leak between tests.
class PatchTagFiles : public ::testing::Test {
protected:
  cv9::testing::PresetsSandbox mSandbox;
};

TEST_F(PatchTagFiles, TaggingRewritesTheFileAndReportsWhatFailed)
{
  const fs::path path = mSandbox / "Lead.cvp";
  json document = PatchWithParams({{"patch.keyMode", 0.5}});
  document["meta"] = {{"author", "me"}};
  // Writing compact text here lets the comparison with FileText show that the rewrite reformats
  // the file.
  mSandbox.WriteText("Lead.cvp", document.dump()); // compact: the rewrite brings the file layout
  ::chmod(path.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(WritePatchFileTags(path, TagList{"Lead", "Ünïcode"}, error)) << error;
  document["meta"]["tags"] = {"Lead", "Ünïcode"};
  EXPECT_EQ(mSandbox.ReadText("Lead.cvp"), FileText(document));
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Removing the tags leaves "meta" with its author, because it still has a member.
  ASSERT_TRUE(WritePatchFileTags(path, std::nullopt, error)) << error;
  EXPECT_EQ(json::parse(mSandbox.ReadText("Lead.cvp"))["meta"], (json{{"author", "me"}}));

  mSandbox.WriteText("not.cvp", R"({"format": "other"})");
  // A 100-deep nesting is reported like a wrong format, not as a parse or read error.
  std::string deep = std::string(100, '[') + std::string(100, ']');
  mSandbox.WriteText("deep.cvp", R"({"format": "com.corvel9.patch", "x": )" + deep + "}");
  mSandbox.WriteText("locked.cvp", FileText(PatchWithParams(json::object())));
  ::chmod((mSandbox / "locked.cvp").c_str(), 0444);
  ::mkfifo((mSandbox / "pipe.cvp").c_str(), 0600);
  mSandbox.WriteText("huge.cvp", FileText(PatchWithParams(json::object())));
  // The file is one byte past kPatchDocumentCap.
  fs::resize_file(mSandbox / "huge.cvp", kPatchDocumentCap + 1); // sparse: no real disk space
  // Read failures name the path, document failures do not, and write failures add the system's
  // error text.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {"huge.cvp", "File too large: " + (mSandbox / "huge.cvp").string()},
      {"missing.cvp", "Failed to read file: " + (mSandbox / "missing.cvp").string()},
      {"pipe.cvp", "Not a regular file: " + (mSandbox / "pipe.cvp").string()},
      {"not.cvp", "Not a Corvel-9 patch file"},
      {"deep.cvp", "Not a Corvel-9 patch file"},
      {"locked.cvp", "Failed to write file: " + (mSandbox / "locked.cvp").string() + " (Permission denied)"},
  };
  // For every failure case, a regular file must be byte-for-byte the same afterwards.
  for (const auto& [name, message] : failures) {
    const bool regular = fs::is_regular_file(mSandbox / name); // reading a FIFO here would block
    const std::string before = regular ? mSandbox.ReadText(name) : "";
    std::string failure;
    EXPECT_FALSE(WritePatchFileTags(mSandbox / name, TagList{"x"}, failure)) << name;
    EXPECT_EQ(failure, message);
    if (regular) {
      EXPECT_EQ(mSandbox.ReadText(name), before) << name << " is unchanged";
    }
  }
}

// CarryOverExistingTags returns true only when it copied tags from the file it is about to
// overwrite.
TEST_F(PatchTagFiles, ASaveOverATaggedFileKeepsItsTagsUnlessTheNewDocumentBringsItsOwn)
{
  mSandbox.WriteText("tagged.cvp", FileText(TaggedPatch({"Bass", "Dark"})));
  json textTags = PatchWithParams(json::object());
  textTags["meta"] = {{"tags", "Bass"}};
  mSandbox.WriteText("texttags.cvp", FileText(textTags));
  mSandbox.WriteText("nometa.cvp", FileText(PatchWithParams(json::object())));
  mSandbox.WriteText("other.cvp", R"({"meta": {"tags": ["x"]}, "format": "other"})");
  mSandbox.WriteText("broken.cvp", R"({"meta": {"tags": ["x"]}, )");

  json withEmpty = PatchWithParams(json::object());
  withEmpty["meta"] = {{"tags", json::array()}};
  json withText = PatchWithParams(json::object());
  withText["meta"] = {{"tags", "mine"}};
  const json plain = PatchWithParams({{"patch.tune", 0.5}});
  struct Case {
    const char* what;
    json document;
    const char* target;
    std::optional<TagList> carried; // nullopt: nothing carried
  };
  // Tags are carried only when the new document is a patch with no "meta.tags" of any type (even
  // an empty list counts as its own) and the old file parses as a patch whose tags are an array.
  const std::vector<Case> cases = {
      {"tags carried", plain, "tagged.cvp", TagList{"Bass", "Dark"}},
      {"the new empty list wins", withEmpty, "tagged.cvp", std::nullopt},
      {"new tags of any type win", withText, "tagged.cvp", std::nullopt},
      {"old tags as a text are not carried", plain, "texttags.cvp", std::nullopt},
      {"no \"meta\" in the old text", plain, "nometa.cvp", std::nullopt},
      {"the old file is no patch", plain, "other.cvp", std::nullopt},
      {"the old file does not parse", plain, "broken.cvp", std::nullopt},
      {"no old file", plain, "missing.cvp", std::nullopt},
      {"the new document is no patch", json{{"format", "x"}}, "tagged.cvp", std::nullopt},
  };
  // Every case that carries nothing must leave the new document exactly as it was given.
  for (const Case& c : cases) {
    json document = c.document;
    EXPECT_EQ(CarryOverExistingTags(document, mSandbox / c.target), c.carried.has_value()) << c.what;
    if (c.carried) {
      EXPECT_EQ(document["meta"]["tags"], json(*c.carried)) << c.what;
    } else {
      EXPECT_EQ(document, c.document) << c.what;
    }
  }
}

// CopyTagsIfMissing returns true only when it wrote tags, and it keeps every other part of the
// document.
TEST(PatchTagMerge, FactoryTagsGoOnlyIntoUntaggedDocuments)
{
  const json factory = TaggedPatch({"Keys"});
  json factoryTextTags = PatchWithParams(json::object());
  factoryTextTags["meta"] = {{"tags", "Keys"}};
  json untagged = PatchWithParams({{"patch.tune", 0.25}});
  EXPECT_TRUE(CopyTagsIfMissing(untagged, factory));
  EXPECT_EQ(untagged["meta"]["tags"], json::array({"Keys"}));
  EXPECT_EQ(untagged["patch"]["params"]["patch.tune"], 0.25);

  json tagged = TaggedPatch({});
  EXPECT_FALSE(CopyTagsIfMissing(tagged, factory)) << "an empty list counts as tagged";
  json alsoUntagged = PatchWithParams(json::object());
  EXPECT_TRUE(CopyTagsIfMissing(alsoUntagged, factoryTextTags));
  // A factory "tags" that is a text becomes an empty array, which still counts as copied.
  EXPECT_EQ(alsoUntagged["meta"]["tags"], json::array()) << "a factory text gives an empty list";
  json notPatch = {{"format", "x"}};
  EXPECT_FALSE(CopyTagsIfMissing(notPatch, factory));
  json untagged2 = PatchWithParams(json::object());
  // A factory document with no tags at all gives nothing to copy.
  EXPECT_FALSE(CopyTagsIfMissing(untagged2, PatchWithParams(json::object())));
}

TEST_F(PatchTagFiles, TheCacheRereadsOnlyWhenSizeOrWriteTimeChanged)
{
  // The cache is process-wide and shared with other tests, so reads are counted as differences
  // from the starting count.
  PatchInfoCache& cache = PatchInfoCache::Instance();
  const fs::path path = mSandbox / "Pad.cvp";
  mSandbox.WriteText("Pad.cvp", FileText(PatchWithParams({{"patch.keyMode", 0.4}})));
  const std::size_t reads = cache.ReadsForTest();
  std::optional<PatchInfo> info = cache.Lookup(path);
  ASSERT_TRUE(info);
  // keyMode 0.4 maps to choice 1 (0.4*3=1.2, rounded).
  EXPECT_EQ(info->keyMode, 1);
  // The second lookup is served from the cache: only one read is counted.
  EXPECT_EQ(cache.Lookup(path), info);
  EXPECT_EQ(cache.ReadsForTest(), reads + 1);

  // Same size, other content, the old write time restored: the old facts stay.
  struct stat before {};
  ::stat(path.c_str(), &before);
  // "0.4" and "0.9" print with the same length, so the file size is unchanged; with the old times
  // put back, the cache key matches and the stale facts are returned.
  mSandbox.WriteText("Pad.cvp", FileText(PatchWithParams({{"patch.keyMode", 0.9}})));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(cache.Lookup(path)->keyMode, 1);
  EXPECT_EQ(cache.ReadsForTest(), reads + 1);

  // Another size: reread.
  mSandbox.WriteText("Pad.cvp", FileText(PatchWithParams({{"patch.keyMode", 1}})));
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  // The integer 1 prints shorter than "0.9", so the size differs and the file is reread even with
  // the old times: 1*3 gives choice 3.
  EXPECT_EQ(cache.Lookup(path)->keyMode, 3);
  EXPECT_EQ(cache.ReadsForTest(), reads + 2);

  // A broken file is remembered as a miss; invalidating forgets it.
  mSandbox.WriteText("broken.cvp", "{ not json");
  EXPECT_EQ(cache.Lookup(mSandbox / "broken.cvp"), std::nullopt);
  // The remembered miss answers without a read.
  EXPECT_EQ(cache.Lookup(mSandbox / "broken.cvp"), std::nullopt);
  EXPECT_EQ(cache.ReadsForTest(), reads + 3);
  cache.Invalidate(mSandbox / "broken.cvp");
  EXPECT_EQ(cache.Lookup(mSandbox / "broken.cvp"), std::nullopt);
  // After Invalidate, the same broken file costs exactly one new read.
  EXPECT_EQ(cache.ReadsForTest(), reads + 4);

  // Without a status the file is read each time and nothing is stored.
  EXPECT_EQ(cache.Lookup(mSandbox / "missing.cvp"), std::nullopt);
  EXPECT_EQ(cache.Lookup(mSandbox / "missing.cvp"), std::nullopt);
  // Two lookups of a file with no status cost two reads, because there is no size or time to key
  // an entry on.
  EXPECT_EQ(cache.ReadsForTest(), reads + 6);
}

} // namespace
} // namespace cv9
