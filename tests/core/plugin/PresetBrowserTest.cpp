// The preset browser's state in the plug-in: snapshots, the stored browser state for the push, and
// stepping through the library from the patch-step controllers on the idle tick.
#include <gtest/gtest.h>

#include "presets/PatchDocument.h"
#include "tests/core/plugin/PresetTestSupport.h"

namespace cv9::test {
namespace {
using nlohmann::json;
using Host = PresetHost<PresetCorvel9>;

json Patch(double tune)
{
  return BuildPatchDocument([tune](int i) { return i == kParamTune ? tune : 0.5; }, "1.0.23");
}

class PresetBrowserTest : public ::testing::Test {
protected:
  PresetBrowserTest()
  {
    // The top folder holds b, A and C (names) and the Init entry; Sub/ one more.
    mHost.WritePatch("b.cvp", Patch(0.2));
    mHost.WritePatch("A.cvp", Patch(0.1));
    mHost.WritePatch("C.cvp", Patch(0.3));
    mHost.WritePatch("Sub/x.cvp", Patch(0.4));
    // The stepping list is the last listing's (the editor's push listed an empty library).
    mHost.Request(json{{"operation", "refreshLibrary"}});
  }
  // Steps as the controllers would between two idle ticks; the path the step loaded, if any.
  std::string Step(std::initializer_list<int> events)
  {
    for (const int e : events)
      mHost.P().PushPatchStep(e);
    mHost.Page().Clear();
    mHost.Tick();
    const auto sent = mHost.Sent();
    return sent.empty() ? std::string() : sent.back().second["fileRef"]["path"].get<std::string>();
  }

  Host mHost;
};

TEST_F(PresetBrowserTest, StepsGoThroughTheFolderInTheBrowsersOrder)
{
  EXPECT_EQ(Step({1}), "") << "nothing loaded, no bank state: no step";
  mHost.Request(json{{"operation", "loadPatch"}, {"path", "A.cvp"}});
  EXPECT_EQ(Step({1, 1, -1}), "b.cvp") << "one tick sums its steps";
  EXPECT_EQ(Step({1}), "C.cvp");
  EXPECT_EQ(Step({1}), "builtin:init");
  EXPECT_EQ(Step({1}), "A.cvp");
  EXPECT_EQ(Step({-2}), "C.cvp");
  EXPECT_NEAR(mHost.P().GetParam(kParamTune)->GetNormalized(), 0.3, 1e-12);
}

TEST_F(PresetBrowserTest, AScopeDecidesWhereItHoldsTheCurrentPatch)
{
  mHost.Request(json{{"operation", "loadPatch"}, {"path", "b.cvp"}});
  mHost.Request(json::parse(R"({"operation": "setNavScope", "paths": ["C.cvp", 4, "b.cvp", "C.cvp", "gone.cvp"]})"));
  EXPECT_EQ(Step({1}), "C.cvp");
  EXPECT_EQ(Step({1}), "b.cvp") << "the scope is C, b: wrapped";
  mHost.Request(json::parse(R"({"operation": "setNavScope", "paths": ["b.cvp"]})"));
  EXPECT_EQ(Step({1}), "") << "a scope of one does not step";
  mHost.Request(json::parse(R"({"operation": "setNavScope", "paths": ["Sub/x.cvp"]})"));
  EXPECT_EQ(Step({1}), "C.cvp") << "not in the scope: its folder";
}

TEST_F(PresetBrowserTest, AfterAProjectReopensTheBankStateNamesTheCurrentPatch)
{
  mHost.P().SetBankStateJson(R"({"patch": {"name": "C", "path": "C.cvp"}})");
  EXPECT_EQ(mHost.P().CurrentPatchPath(), "C.cvp");
  EXPECT_EQ(Step({1}), "builtin:init");
}

TEST_F(PresetBrowserTest, ASnapshotCanBeRestoredUntilItIsDiscarded)
{
  mHost.Request(json{{"operation", "loadPatch"}, {"path", "A.cvp"}});
  mHost.Request(json{{"operation", "captureSnapshot"}});
  for (int round = 0; round < 2; ++round) {
    mHost.Request(json{{"operation", "loadPatch"}, {"path", "C.cvp"}});
    const json restored = mHost.Reply({{"operation", "restoreSnapshot"}});
    EXPECT_EQ(restored["status"], "ok");
    EXPECT_NEAR(restored["values"]["1"].get<double>(), 0.1, 1e-12);
    EXPECT_NEAR(mHost.P().GetParam(kParamTune)->GetNormalized(), 0.1, 1e-12);
    EXPECT_EQ(mHost.P().CurrentPatchPath(), "A.cvp");
  }
  mHost.Request(json{{"operation", "discardSnapshot"}});
  EXPECT_EQ(mHost.Reply({{"operation", "restoreSnapshot"}}),
            (json{{"operation", "restoreSnapshot"}, {"status", "error"}, {"message", "No restore point"}}));
}

TEST_F(PresetBrowserTest, TheStoredBrowserStateGoesBackWithThePush)
{
  const json state = {{"folder", "Pads"}, {"query", {{"tags", {"Warm"}}}}};
  mHost.Request(json{{"operation", "setBrowserState"}, {"state", state}});
  mHost.Page().Clear();
  mHost.P().SendBrowserState();
  EXPECT_EQ(mHost.Sent(),
            (std::vector<PageMessage>{
                {kMsgTagPresetActionResult, {{"operation", "browserState"}, {"status", "ok"}, {"state", state}}}}));
  mHost.Request(json{{"operation", "setBrowserState"}, {"state", 5}});
  mHost.Page().Clear();
  mHost.P().SendBrowserState();
  EXPECT_TRUE(mHost.Sent().empty());
}

} // namespace
} // namespace cv9::test
