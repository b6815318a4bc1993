// What the VST3 and AAX instruments do with the page's resize requests and in the push, through
// the hooks their own glue fills (this file is built once per format).
#include <gtest/gtest.h>

#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

// The build must be an instrument plug-in format, not the effect edition or the standalone app, so
// every test below takes either the VST3 branch or the other format's branch.
static_assert(!kCorvel9FxEdition && kCorvel9API != iplug::kAPIAPP, "built for a plug-in format of the instrument");

// The sizing hooks record their sizes instead of running the format glue, and the deferred host
// resize becomes a message on tag 4242, so its position among the pushed messages can be checked.
class HookCorvel9 : public Corvel9 {
public:
  explicit HookCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}
  std::vector<std::pair<int, int>> stored, fitted;

protected:
  void StoreLogicalEditorSize(int w, int h) override { stored.emplace_back(w, h); }
  void FitWebViewToParent(int w, int h) override { fitted.emplace_back(w, h); }
  // Marks where the push takes the step.
  void SendDeferredHostResize() override { SendJsonToUI(4242, nlohmann::json::object()); }
};

TEST(PluginFormatsEditor, ResizeEditorAsksTheHost)
{
  PluginHost<HookCorvel9> host;
  // The window is 1770 x 1140 physical at scale 1.5, which the log below reports as the current
  // 1180 x 760.
  host.OpenEditor(iplug::test::FakeParent{1770, 1140, 1.5});
  host.Tick();
  const std::int32_t request[2] = {1000, 800};
  // The request is two 32-bit integers, width then height, so exactly 8 bytes.
  EXPECT_TRUE(host.P().OnMessage(kMsgTagResizeEditor, -1, 8, request));
  const auto resizes = host.Binding().EventsOfKind(iplug::test::RecordingBinding::EKind::kResize);
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_TRUE(host.P().ResizeWatchRunning());
  // VST3 stores the logical 1000 x 800 and asks the host for it times the scale, 1500 x 1200; the
  // other format stores nothing, hands the host the logical size and fits the web view to it.
  if constexpr (kCorvel9API == iplug::kAPIVST3) {
    EXPECT_EQ(host.P().stored, (std::vector<std::pair<int, int>>{{1000, 800}}));
    EXPECT_EQ(resizes[0].width, 1500);
    EXPECT_EQ(resizes[0].height, 1200);
    EXPECT_TRUE(host.Logged("OnMessage[ResizeEditor]: logical=1000x800, toHost=1500x1200, current=1180x760"));
    EXPECT_TRUE(host.P().fitted.empty());
  } else {
    EXPECT_TRUE(host.P().stored.empty());
    EXPECT_EQ(resizes[0].width, 1000);
    EXPECT_EQ(host.P().fitted, (std::vector<std::pair<int, int>>{{1000, 800}}));
    EXPECT_TRUE(host.Logged("OnMessage[ResizeEditor]: after EditorResize, current=1000x800"));
  }
}

TEST(PluginFormatsEditor, TheVst3PushPlacesTheDeferredResize)
{
  PluginHost<HookCorvel9> host;
  host.OpenEditor();
  host.Page().Clear();
  host.P().OnMessage(kMsgTagRequestInit, -1, 0, nullptr);
  const std::vector<int> tags = SamfdTags(host.Page());
  std::vector<int> expected = FreshPushTags();
  if constexpr (kCorvel9API == iplug::kAPIVST3)
    expected.insert(expected.begin() + 3, 4242);
  EXPECT_EQ(tags, expected);
}

} // namespace
} // namespace cv9::test
