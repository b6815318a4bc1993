// The listing's fast reader of patch facts answers exactly what the reference reader answers: a
// table of the texts where two JSON readers tend to differ, then a bounded differential fuzz run.
#include "presets/PatchInfoCache.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace cv9 {
namespace {

// Wraps inner in levels arrays: Nested(2, "1") is "[[1]]".
std::string Nested(int levels, const std::string& inner)
{
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// extra is inserted after the patch object and before the document's closing brace, so it can add
// or repeat top-level members.
std::string Patch(const std::string& params, const std::string& extra = "")
{
  return R"({"format": "com.corvel9.patch", "kind": "patch", "patch": {"params": )" + params + "}" + extra + "}";
}

const std::vector<std::string>& Seeds()
{
  // Cases where JSON readers tend to differ: duplicate members, integers beyond 64 bits, an
  // underflowing exponent, a BOM, nesting at and just past the limit, escapes and lone surrogates,
  // a trailing space and empty text.
  static const std::vector<std::string> seeds = {
      Patch(R"({"patch.keyMode": 0.4, "patch.assignMode": 0.875})",
            R"(, "meta": {"tags": ["Pad", "Wärm", "\u00e9\ud83c\udfb9", 3]})"),
      Patch(R"({"patch.keyMode": 1, "patch.keyMode": 0})"),
      Patch(R"({"patch.keyMode": 0.5})", R"(, "patch": {"params": {"patch.keyMode": 1}})"),
      Patch(R"({"patch.keyMode": 123456789012345678901234567890, "patch.assignMode": -18446744073709551617})"),
      Patch(R"({"patch.keyMode": 18446744073709551615, "patch.assignMode": -9223372036854775808})"),
      Patch(R"({"patch.keyMode": "0.4", "patch.assignMode": null})", R"(, "meta": {"tags": "x"})"),
      Patch(R"({"patch.keyMode": 1e-400, "patch.assignMode": 0.125e1})", R"(, "meta": {"tags": []}, "meta": 5)"),
      "\xEF\xBB\xBF" + Patch(R"({"patch.keyMode": 0})"),
      Patch(R"({"patch.keyMode": 0})", ", \"x\": " + Nested(63, "1")),
      Patch(R"({"patch.keyMode": 0})", ", \"x\": " + Nested(64, "1")),
      R"({"format": "com.corvel9.patch", "format": "other"})",
      R"({"format": "other", "format": "com.corvel9.patch", "meta": {"tags": ["a"], "tags": ["b"]}})",
      R"({"format": "com.corvel9.patch", "patch": [1], "meta": []})",
      R"(["com.corvel9.patch"])",
      R"({"format": "com.corvel9.patch", "meta": {"tags": ["\ud800"]}})",
      R"({"format": "com.corvel9.patch", "meta": {"tags": ["\u0000", "a\"b\\c"]}})",
      R"({"format": "com.corvel9.patch"} )",
      "",
  };
  return seeds;
}

TEST(PatchInfoReaders, AgreeWhereJsonReadersTendToDiffer)
{
  for (const std::string& text : Seeds())
    EXPECT_EQ(ReadPatchInfoFast(text), ReadPatchInfoReference(text)) << text;

  // The rules themselves, as both readers must follow them.
  const std::optional<PatchInfo> last = ReadPatchInfoFast(Seeds()[1]);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->keyMode, 0) << "the last of two equal member names counts";
  const std::optional<PatchInfo> big = ReadPatchInfoFast(Seeds()[3]);
  ASSERT_TRUE(big) << "integers beyond 64 bits read as numbers";
  // The huge positive keyMode clamps to the top (3) and the huge negative assignMode to 0.
  EXPECT_EQ(big->keyMode, 3);
  EXPECT_EQ(big->assignMode, 0);
  // The root object plus 63 arrays make 64 levels; seed 9's 64 arrays make 65.
  EXPECT_TRUE(ReadPatchInfoFast(Seeds()[8])) << "64 levels";
  EXPECT_FALSE(ReadPatchInfoFast(Seeds()[9])) << "65 levels are unparsable";
  const std::optional<PatchInfo> tags = ReadPatchInfoFast(Seeds()[0]);
  ASSERT_TRUE(tags);
  // The non-string tag 3 is dropped and escapes are decoded to UTF-8.
  EXPECT_EQ(tags->tags, (std::vector<std::string>{"Pad", "Wärm", "\u00e9\U0001F3B9"}));
}

// Mutated seeds (fixed seed, bounded): the two readers never disagree.
TEST(PatchInfoReaders, AgreeOnMutatedTexts)
{
  // A fixed seed makes the 4000 mutations repeatable; each one starts from a randomly chosen seed,
  // and the full seed list is passed along as well.
  std::mt19937 rng(4105);
  int disagreements = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string text = cv9::testing::MutateJson(Seeds()[rng() % Seeds().size()], rng, Seeds());
    // Only the first five disagreements are printed, while the count covers them all.
    if (ReadPatchInfoFast(text) != ReadPatchInfoReference(text) && ++disagreements <= 5)
      ADD_FAILURE() << "the readers disagree on: " << text;
  }
  EXPECT_EQ(disagreements, 0);
}

} // namespace
} // namespace cv9
