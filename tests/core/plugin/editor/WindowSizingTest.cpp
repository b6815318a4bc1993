// The standalone main window on scaled screens: the one correction after opening, logical sizes
// from physical ones, the size limits while the user drags the frame, and the size constraint.
#include <gtest/gtest.h>

#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using iplug::test::FakeParent;

// These are the fake window's border sizes. A size request is made for the outer window, so it is
// the client size plus these values.
constexpr int kFrameW = 16, kFrameH = 39;

TEST(WindowSizing, OpeningAt150PercentCorrectsTheWindowOnce)
{
  PluginHost<Corvel9> host;
  // The window first opens at the logical default, 1180x760, taken as physical pixels. At 1.5 the
  // fix is deferred until the first parent resize.
  host.OpenEditor(FakeParent{1180, 760, 1.5, kFrameW, kFrameH});
  EXPECT_TRUE(host.Logged("OpenWindow[APP]: DPI=1.50, defer correction to OnParentWindowResize"));
  host.Tick(); // the window's first size: 1180 x 760 physical
  // 1180 * 1.5 = 1770 and 760 * 1.5 = 1140.
  EXPECT_TRUE(host.Logged("OnParentWindowResize[APP]: init-correct 1180x760 -> 1770x1140 phys"));
  ASSERT_EQ(host.Windows().Requests().size(), 1u);
  // The request is for the outer size: 1770 + 16 by 1140 + 39.
  EXPECT_EQ(host.Windows().Requests()[0], std::make_pair(1770 + kFrameW, 1140 + kFrameH));
  host.Tick();
  EXPECT_EQ(host.Parent().width, 1770);
  EXPECT_EQ(host.Parent().height, 1140);
  EXPECT_TRUE(host.Logged("OnParentWindowResize[APP]: init complete at 1770x1140 phys"));
  EXPECT_TRUE(host.Logged("OnParentWindowResize: arg=1770x1140, client=1770x1140 phys, logical=1180x760 (DPI 1.50)"));
  EXPECT_EQ(host.View().LastBounds().width, 1180.f);
  EXPECT_EQ(host.View().LastBounds().height, 760.f);
  // After the correction, the logical size equals the size already stored, so there is no window
  // state to write.
  EXPECT_FALSE(host.P().WindowStateDirty()) << "the size the file already holds";
  // A user resize to 1500 physical pixels lays the view out at 1500 / 1.5 = 1000 logical, with no
  // new request and no change to the recorded editor size.
  host.ResizeParent(1500, 1200);
  EXPECT_EQ(host.Windows().Requests().size(), 1u) << "later resizes are the user's";
  EXPECT_EQ(host.View().LastBounds().width, 1000.f);
  EXPECT_EQ(host.P().GetEditorWidth(), 1180) << "a window resize does not change the recorded size";
}

TEST(WindowSizing, LogicalSizesTruncate)
{
  struct Case {
    double scale;
    int client;
    int logical;
  };
  // Logical widths are truncated, not rounded. 1477 / 1.25 = 1181.6 becomes 1181, 1475 / 1.25 =
  // 1180 exactly, and 1366 / 1.5 = 910.7 becomes 910.
  const Case cases[] = {{1.25, 1477, 1181},
                        {1.25, 1475, 1180},
                        {1.5, 1366, 910},
                        {1.0, 1301, 1301},
                        {0.0, 1300, 1300} /* a scale of 0 counts as 1 */};
  for (const Case& c : cases) {
    PluginHost<Corvel9> host;
    // Opening already at 1180x760 times the scale means no correction should be requested. A scale
    // of 0 is treated as 1 here, matching the case.
    const int w = static_cast<int>(1180 * (c.scale > 0 ? c.scale : 1.0));
    const int h = static_cast<int>(760 * (c.scale > 0 ? c.scale : 1.0));
    host.OpenEditor(FakeParent{w, h, c.scale});
    host.Tick();
    ASSERT_TRUE(host.Windows().Requests().empty()) << c.scale << ": opened at the target size";
    host.ResizeParent(c.client, h);
    EXPECT_EQ(host.View().LastBounds().width, static_cast<float>(c.logical)) << c.scale << " " << c.client;
  }
}

TEST(WindowSizing, AnUnreachableCorrectionIsRequestedOnce)
{
  PluginHost<Corvel9> host;
  // The last two values cap the window at 1600x1000, so the requested 1770x1140 can never be
  // reached. The logical size becomes 1600 / 1.5 = 1066 and 1000 / 1.5 = 666 after truncation.
  host.OpenEditor(FakeParent{1180, 760, 1.5, kFrameW, kFrameH, 1600, 1000});
  host.Tick(3);
  EXPECT_EQ(host.Parent().width, 1600) << "the screen is too small for 1770 x 1140";
  EXPECT_EQ(host.Windows().Requests().size(), 1u);
  EXPECT_FALSE(host.LoggedPrefix("OnParentWindowResize[APP]: init complete"));
  EXPECT_TRUE(host.Logged("OnParentWindowResize: arg=1600x1000, client=1600x1000 phys, logical=1066x666 (DPI 1.50)"));
  // After the single unreachable correction, further resizes come from the user and are not
  // corrected again.
  host.ResizeParent(1400, 980);
  host.Tick(3);
  EXPECT_EQ(host.Windows().Requests().size(), 1u) << "the user's resize is not snapped back";
  EXPECT_EQ(host.Parent().width, 1400);
}

TEST(WindowSizing, TrackingLimitsFollowTheConstraints)
{
  PluginHost<Corvel9> host;
  host.OpenEditor(FakeParent{1770, 1140, 1.5});
  // The reference stays bound to the live limits, so later changes to the constraints show through
  // it.
  const auto& limits = host.Windows().Limits();
  // The limits are the logical constraints times 1.5: 910 * 1.5 = 1365, 650 * 1.5 = 975, and
  // 100000 * 1.5 = 150000. With expanded tones, the minimum height of 1000 gives 1500.
  EXPECT_EQ(limits.minWidth, 1365);
  EXPECT_EQ(limits.minHeight, 975);
  EXPECT_EQ(limits.maxWidth, 150000);
  EXPECT_EQ(limits.maxHeight, 150000);
  const std::string expanded = R"({"expandedTones":true})";
  host.P().OnMessage(kMsgTagBankState, -1, static_cast<int>(expanded.size()), expanded.data());
  EXPECT_EQ(limits.minHeight, 1500);
  // A restored state without the expanded tones lowers it again.
  PluginHost<Corvel9> other;
  // A fresh host's saved state has no expanded tones, so loading it drops the minimum height back.
  const std::vector<std::uint8_t> state = other.SaveState();
  ASSERT_GT(host.LoadState(state), 0);
  EXPECT_EQ(limits.minHeight, 975);
  EXPECT_EQ(limits.minWidth, 1365);
}

TEST(WindowSizing, ConstrainEditorResize)
{
  struct Case {
    bool expanded;
    int w, h;
    bool unchanged;
    int cw, ch;
  };
  // The constraints are a width of 910 to 100000, a height of 650 to 100000, and a height of at
  // least 1000 with expanded tones. The function returns true only when the size is already inside
  // them. For example, 900 is raised to 910, and 200000x100000 is capped to 100000x100000.
  const Case cases[] = {{false, 900, 2000, false, 910, 2000}, {true, 1000, 700, false, 1000, 1000},
                        {false, 1180, 760, true, 1180, 760},  {false, 200000, 100000, false, 100000, 100000},
                        {false, 1000, 700, true, 1000, 700},  {true, 1000, 1000, true, 1000, 1000}};
  for (const Case& c : cases) {
    PluginHost<Corvel9> host;
    const std::string bank = c.expanded ? R"({"expandedTones":true})" : "{}";
    host.P().OnMessage(kMsgTagBankState, -1, static_cast<int>(bank.size()), bank.data());
    int w = c.w, h = c.h;
    EXPECT_EQ(host.P().ConstrainEditorResize(w, h), c.unchanged) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.cw);
    EXPECT_EQ(h, c.ch);
  }
}

TEST(WindowSizing, WithoutAWindowTheFrameworkFitsTheView)
{
  PluginHost<Corvel9> host;
  // After the editor closes, there is no native parent, and OnParentWindowResize logs that branch
  // instead of measuring a window.
  host.OpenEditor(FakeParent{1180, 760, 1.0});
  host.CloseEditor();
  EXPECT_EQ(host.P().NativeParent(), nullptr);
  host.P().OnParentWindowResize(800, 600);
  EXPECT_TRUE(host.Logged("OnParentWindowResize: arg=800x600, mNativeParent=(nil)"));
}

} // namespace
} // namespace cv9::test
