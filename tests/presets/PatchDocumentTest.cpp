// Patch documents: the key tables, the written document, the value and member readers, how a
// document is recognised, and the built-in Init document.
#include "io/AtomicFile.h"
#include "presets/PatchDocument.h"
#include "presets/PatchTags.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace cv9 {
namespace {
using nlohmann::json;

// The parameter indexes in row order, so a whole table can be compared with one expected list.
template <typename Table>
std::vector<int> Indexes(const Table& table)
{
  std::vector<int> out;
  for (const ParamKeyEntry& row : table)
    out.push_back(row.paramIdx);
  return out;
}

// Inclusive at both ends: Range(181, 182) gives {181, 182}.
std::vector<int> Range(int first, int last)
{
  std::vector<int> out;
  for (int i = first; i <= last; ++i)
    out.push_back(i);
  return out;
}

TEST(PatchKeyTables, EveryDocumentParameterHasOneKeyAndEveryKeyOneParameter)
{
  // Rows 0-32 in the document's order, then the five slots of nine.
  std::vector<int> patchLevel = {3, 4, 5};
  // Rows 3–13; 170–180 fill rows 14–24, the eight singles rows 25–32, and 117–161 rows 33–77,
  // giving 78 rows in all.
  for (int i : Range(6, 16))
    patchLevel.push_back(i);
  for (int i : Range(170, 180))
    patchLevel.push_back(i);
  for (int i : {185, 186, 187, 188, 1, 2, 168, 169})
    patchLevel.push_back(i);
  for (int i : Range(117, 161))
    patchLevel.push_back(i);
  EXPECT_EQ(Indexes(kPatchParamKeys), patchLevel);
  // 49 tone rows, plus the two sync rows, make the 51 params of a tone.
  EXPECT_EQ(Indexes(kToneParamKeys), Range(17, 65));
  EXPECT_EQ(Indexes(kToneSyncParamKeys), Range(181, 182));
  EXPECT_EQ(Indexes(kPatchSyncParamKeys), Range(185, 188));
  EXPECT_EQ(Indexes(kStateSyncParamKeys), Range(181, 188));

  // Each effect slot is nine rows (type, p0–p7) from row 33, so fx5.p7 sits at 33 + 4·9 + 8 = 77.
  const std::map<int, std::string> spot = {
      {0, "patch.keyMode"},
      {14, "patch.lower.octaveShift"},
      {28, "patch.lower.lfo2SyncDiv"},
      {32, "patch.stereoMode"},
      {33, "patch.fx1.type"},
      {34, "patch.fx1.p0"},
      {42, "patch.fx2.type"},
      {77, "patch.fx5.p7"},
  };
  for (const auto& [row, key] : spot)
    EXPECT_EQ(kPatchParamKeys[row].key, key) << "row " << row;
  EXPECT_STREQ(kToneParamKeys[0].key, "rev.select");
  EXPECT_STREQ(kToneParamKeys[12].key, "vcf.cutoff");
  EXPECT_STREQ(kToneParamKeys[48].key, "eg.reset");
  EXPECT_STREQ(kStateSyncParamKeys[2].key, "lower.lfo1.sync");
  // The patch sync keys are patch rows 25–28, the ones holding indexes 185–188.
  for (std::size_t i = 0; i < kPatchSyncParamKeys.size(); ++i)
    EXPECT_STREQ(kPatchSyncParamKeys[i].key, kPatchParamKeys[25 + i].key);

  // Both directions: a document names every sound parameter except master, oversampling,
  // polyphony, the lock and the bypasses exactly once, and no key twice within its object.
  std::map<int, int> named;
  // Counts how often each index is named: 78 patch rows, 49 tone rows at two offsets and 2 sync
  // rows at two offsets, 180 in all, which matches 189 parameters minus the nine excluded.
  for (const auto& row : kPatchParamKeys)
    ++named[row.paramIdx];
  for (int base : {0, kLowerToneKeyOffset})
    for (const auto& row : kToneParamKeys)
      ++named[row.paramIdx + base];
  for (int offset : {0, kLowerToneSyncKeyOffset})
    for (const auto& row : kToneSyncParamKeys)
      ++named[row.paramIdx + offset];
  for (int i = 0; i < 189; ++i) {
    const bool excluded = i == 0 || i == 115 || i == 116 || (i >= 162 && i <= 167);
    EXPECT_EQ(named[i], excluded ? 0 : 1) << "parameter " << i;
  }
  // Tone and tone-sync keys share one set because both land in a tone's params object.
  std::set<std::string> patchKeys, toneKeys;
  for (const auto& row : kPatchParamKeys)
    EXPECT_TRUE(patchKeys.insert(row.key).second) << row.key;
  for (const auto& row : kToneParamKeys)
    EXPECT_TRUE(toneKeys.insert(row.key).second) << row.key;
  for (const auto& row : kToneSyncParamKeys)
    EXPECT_TRUE(toneKeys.insert(row.key).second) << row.key;
}

TEST(PatchDocument, AWrittenDocumentHoldsEveryValueAsAFloatingPointNumber)
{
  // Each parameter's value tells its index; 0 and 1 show how whole values are written.
  const auto value = [](int i) { return i == 3 ? 0.0 : i == 4 ? 1.0 : i == 183 ? 0.25 : i / 1000.0; };
  const json document = BuildPatchDocument(value, "1.0.23");
  EXPECT_EQ(document["createdWith"], (json{{"name", "Corvel-9"}, {"version", "1.0.23"}}));
  EXPECT_EQ(document["format"], "com.corvel9.patch");
  EXPECT_EQ(document["formatVersion"], 1);
  EXPECT_EQ(document["kind"], "patch");
  EXPECT_FALSE(document.contains("meta"));
  const json& patch = document["patch"];
  EXPECT_EQ(patch.size(), 3u);
  EXPECT_EQ(patch["params"].size(), 78u);
  // 49 tone keys plus 2 sync keys.
  EXPECT_EQ(patch["toneA"]["params"].size(), 51u);
  EXPECT_EQ(patch["toneB"]["params"].size(), 51u);
  EXPECT_EQ(patch["toneA"]["modelRevision"], "rev4");
  EXPECT_EQ(patch["toneA"]["params"]["vcf.cutoff"], 0.029);
  EXPECT_EQ(patch["toneB"]["params"]["vcf.cutoff"], 0.078);
  EXPECT_EQ(patch["toneA"]["params"]["lfo1.syncDiv"], 0.182);
  // The lower sync rows are 181–182 shifted by the lower sync offset; 0.25 and 0.184 show it is 2.
  EXPECT_EQ(patch["toneB"]["params"]["lfo1.sync"], 0.25) << "the lower sync keys come from 183 and 184";
  EXPECT_EQ(patch["toneB"]["params"]["lfo1.syncDiv"], 0.184);
  EXPECT_EQ(patch["params"]["patch.fx5.p7"], 0.161);

  const std::string text = DumpJsonPretty(document);
  // Indexes 3 and 4 hold 0.0 and 1.0; they are written with ".0", as floating point, and sit at a
  // six-space depth inside patch.params.
  EXPECT_NE(text.find("\n      \"patch.keyMode\": 0.0,\n"), std::string::npos);
  EXPECT_NE(text.find("\n      \"patch.splitPoint\": 1.0,\n"), std::string::npos);
  EXPECT_EQ(text.rfind("{\n  \"createdWith\": {\n    \"name\": \"Corvel-9\",", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 3), "\n}\n");
}

TEST(PatchDocument, ValuesAreAnyNumberClampedAndEverythingElseIsMissing)
{
  // "u" is the largest 64-bit unsigned value and "huge" exceeds it; numbers of any kind clamp into
  // 0–1, while strings, booleans, null, arrays and objects do not count as numbers.
  const json params = json::parse(R"({"one": 1, "oneF": 1.0, "big": 1.7, "neg": -3, "u": 18446744073709551615,
    "huge": 1e300, "half": 0.5, "text": "0.5", "flag": true, "nil": null, "list": [0.5], "obj": {}})");
  const std::vector<std::pair<const char*, std::optional<double>>> cases = {
      {"one", 1.0},
      {"oneF", 1.0},
      {"big", 1.0},
      {"neg", 0.0},
      {"u", 1.0},
      {"huge", 1.0},
      {"half", 0.5},
      {"text", std::nullopt},
      {"flag", std::nullopt},
      {"nil", std::nullopt},
      {"list", std::nullopt},
      {"obj", std::nullopt},
      {"absent", std::nullopt},
  };
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(DocumentValue(params, key), expected) << key;
  // A non-object gives nothing even when the key looks like an index.
  EXPECT_EQ(DocumentValue(json::array({1}), "0"), std::nullopt);

  // Members: a missing or mistyped object reads as {}, a missing or mistyped text as the default.
  const json request = json::parse(R"({"a": {"x": 1}, "b": [1], "s": "text", "n": 5})");
  EXPECT_EQ(ObjectMember(request, "a"), (json{{"x", 1}}));
  EXPECT_EQ(ObjectMember(request, "b"), json::object());
  EXPECT_EQ(ObjectMember(json(5), "a"), json::object());
  EXPECT_EQ(TextMember(request, "s", "d"), "text");
  EXPECT_EQ(TextMember(request, "n", "d"), "d");
  EXPECT_EQ(TextMember(request, "missing"), "");
}

TEST(PatchDocument, OnlyTheFormatTextMakesADocumentAndLoadsAlsoNeedTheKind)
{
  // The format text must match exactly (a trailing space fails) and sit in an object; loading also
  // needs kind "patch".
  const std::vector<std::tuple<const char*, bool, bool>> cases = {
      // text, IsPatchDocument, IsLoadablePatch
      {R"({"format": "com.corvel9.patch"})", true, false},
      {R"({"format": "com.corvel9.patch", "kind": "patch"})", true, true},
      {R"({"format": "com.corvel9.patch", "kind": "tone"})", true, false},
      {R"({"format": "com.corvel9.patch ", "kind": "patch"})", false, false},
      {R"({"format": 1, "kind": "patch"})", false, false},
      {R"([{"format": "com.corvel9.patch"}])", false, false},
      {R"("com.corvel9.patch")", false, false},
  };
  for (const auto& [text, isDocument, loadable] : cases) {
    const json value = json::parse(text);
    EXPECT_EQ(IsPatchDocument(value), isDocument) << text;
    EXPECT_EQ(IsLoadablePatch(value), loadable) << text;
  }
}

TEST(PatchDocument, TheInitDocumentHoldsTheInitialSound)
{
  // The built-in text has a fixed length, and dumping the parsed document reproduces it, so the
  // stored text is already in the dump's form.
  EXPECT_EQ(InitDocumentText().size(), 6256u);
  const json init = InitDocument();
  ASSERT_TRUE(IsLoadablePatch(init));
  EXPECT_EQ(DumpJsonPretty(init), InitDocumentText()) << "2-space indentation, sorted keys and a final LF";
  const json& params = init["patch"]["params"];
  EXPECT_EQ(params.size(), 78u);
  EXPECT_EQ(params["patch.keyMode"], 0);
  EXPECT_EQ(params["patch.assignMode"], 0.75);
  EXPECT_EQ(params["patch.splitPoint"], 0.4482758620689655);
  EXPECT_EQ(params["patch.lfo2SyncDiv"], 0.38095238095238093);
  EXPECT_EQ(params["patch.lower.lfo2SyncDiv"], 0.38095238095238093);
  EXPECT_EQ(params["patch.dynamicsSens"], 1);
  for (const char* tone : {"toneA", "toneB"}) {
    const json& toneParams = init["patch"][tone]["params"];
    EXPECT_EQ(toneParams.size(), 51u);
    EXPECT_EQ(toneParams["lfo1.syncDiv"], 0.38095238095238093);
    EXPECT_EQ(toneParams["vcf.cutoff"], 0.7215047647239513);
    EXPECT_EQ(toneParams["hpf.cutoff"], 0.19816839762137595);
    EXPECT_EQ(toneParams["env2.release"], 0.46827586552000483);
  }
  const PatchInfo info = ParsePatchInfo(init);
  EXPECT_EQ(info.keyMode, 0);
  // The document's 0.75 comes back as 3 in PatchInfo.
  EXPECT_EQ(info.assignMode, 3);
  EXPECT_FALSE(info.hasTags) << "the \"metadata\" blocks are not tags";
}

} // namespace
} // namespace cv9
