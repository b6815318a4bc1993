// Bounded random-mutation runs (fixed seeds) over what reaches the preset operations from outside:
// the page's requests, patch files loaded and applied, and the bank-state text. Nothing may crash
// or throw, every operation answers at most once, and every parameter stays a normalized value.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "presets/PatchDocument.h"
#include "presets/PresetLibrary.h"
#include "tests/core/plugin/PresetTestSupport.h"
#include "tests/presets/PresetsTestSupport.h"

namespace cv9::test {
namespace {
using nlohmann::json;

void ExpectNormalizedValues(PresetHost<PresetCorvel9>& host)
{
  for (double v : host.Values())
    ASSERT_TRUE(std::isfinite(v) && v >= 0.0 && v <= 1.0) << v;
}

TEST(PresetFuzz, RequestsPatchFilesAndBankStatesAreHandledSafely)
{
  PresetHost<PresetCorvel9> host;
  const std::string patch = DumpJsonPretty(BuildPatchDocument([](int i) { return (i % 7) / 6.0; }, "1.0.23"));
  host.WriteLibraryFile("seed.cvp", patch);
  const std::vector<std::string> requests = {
      R"({"operation": "loadPatch", "path": "seed.cvp"})",
      R"({"operation": "loadTone", "slot": "lower", "source": "lower", "path": "builtin:init"})",
      R"({"operation": "readPatchDocuments", "paths": ["builtin:init", "seed.cvp", 3]})",
      R"({"operation": "setTags", "path": "seed.cvp", "tags": ["a", "b"]})",
      R"({"operation": "setNavScope", "paths": ["seed.cvp", "x.cvp"]})",
      R"({"operation": "setBrowserState", "state": {"a": [1, {"b": null}]}})",
      R"({"operation": "captureSnapshot"})",
      R"({"operation": "restoreSnapshot"})",
      R"({"operation": "checkFactoryPresets"})",
      R"({"operation": "importMksDump", "data": "AAA="})",
  };
  std::mt19937 rng(4103);
  for (int i = 0; i < 1500; ++i) {
    const std::string request = cv9::testing::MutateJson(requests[rng() % requests.size()], rng);
    std::size_t replies = 0;
    ASSERT_NO_THROW({
      for (const auto& [tag, message] : host.RequestText(request))
        replies += tag == kMsgTagPresetActionResult;
    }) << request;
    EXPECT_LE(replies, 1u) << request;
    if (i % 100 == 0)
      host.P().SendBrowserState();
  }
  ExpectNormalizedValues(host);

  // Broken patch files: loaded through the bounded reader, applied only when they are patches.
  for (int i = 0; i < 400; ++i) {
    host.WriteLibraryFile("fuzz.cvp", cv9::testing::MutateJson(patch, rng));
    ASSERT_NO_THROW(host.Reply({{"operation", "loadPatch"}, {"path", "fuzz.cvp"}}));
    ASSERT_NO_THROW(host.Reply({{"operation", "loadTone"}, {"path", "fuzz.cvp"}}));
  }
  ExpectNormalizedValues(host);

  // Bank-state texts: references replaced only in an object, the current patch read from them (by
  // an instance that has loaded nothing yet).
  PresetHost<PresetCorvel9> fresh;
  const std::string bank = R"({"patch": {"name": "A", "path": "seed.cvp"}, "expandedTones": true, "x": [[1]]})";
  for (int i = 0; i < 400; ++i) {
    fresh.P().SetBankStateJson(cv9::testing::MutateJson(bank, rng));
    ASSERT_NO_THROW({
      fresh.P().CurrentPatchPath();
      fresh.P().UpdateBankStateRefs(MakeInitEntry(), json::object(), json::object());
    });
  }
}

} // namespace
} // namespace cv9::test
