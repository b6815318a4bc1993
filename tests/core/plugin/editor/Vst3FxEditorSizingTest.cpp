// The VST3 effect-only editor: fixed at 900 x 200 logical pixels, so 1350 x 300 on a 150 % screen,
// and no window state.
#include <gtest/gtest.h>

#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

// The assert ties these expectations to the VST3 effect-only edition, so any other build fails to
// compile instead of testing a different editor.
static_assert(kCorvel9FxEdition && kCorvel9API == iplug::kAPIVST3, "built for the VST3 effect-only edition");

using iplug::test::FakeParent;
using Size = std::pair<int, int>;

// A host that takes the sizes the plug-in asks for.
class FxHost : public PluginHost<Corvel9> {
public:
  // The handler records each size the plug-in asks for and applies it to the fake parent at once.
  // The next Tick therefore delivers the requested size as the parent's new size. Returning true
  // accepts every request.
  FxHost()
  {
    Binding().SetResizeHandler([this](int w, int h) {
      requests.emplace_back(w, h);
      Parent().width = w;
      Parent().height = h;
      return true;
    });
  }
  // Sizes requested through the resize handler, in order. An empty list means the plug-in kept the
  // host's size.
  std::vector<Size> requests;
};

TEST(Vst3FxEditorSizing, AttachedAt150PercentTheEditorIs1350By300)
{
  // Each case gives the host's first client size at scale 1.5. For example, 1349x400 gives 1349 /
  // 1.5 = 899.3, which is not below 899, so it takes the normal path, while 1348 gives 898.7 and
  // is corrected. In the same way, heights of 298 and 299 fall on either side of 298.5. The
  // 900x200 and 1354x304 cases are corrected even though one or both sides are above the minimum,
  // with the reason flagged in the log.
  struct Case {
    Size client;
    const char* log; // the correction's log line, or the normal path's
    bool corrected;
  };
  // Shrunk is below 899 x 199 logical: 1348.5 x 298.5 physical pixels.
  const Case cases[] = {
      {{900, 200},
       "OnParentWindowResize[VST3]: host attached at 900x200 phys (logical=600x133, scale=1.50, default-as-phys=1, "
       "shrunk-below-min=1, min-as-phys=0), correcting to 1350x300 phys",
       true},
      {{1200, 250},
       "OnParentWindowResize[VST3]: host attached at 1200x250 phys (logical=800x167, scale=1.50, default-as-phys=0, "
       "shrunk-below-min=1, min-as-phys=0), correcting to 1350x300 phys",
       true},
      {{1348, 400},
       "OnParentWindowResize[VST3]: host attached at 1348x400 phys (logical=899x267, scale=1.50, default-as-phys=0, "
       "shrunk-below-min=1, min-as-phys=0), correcting to 1350x300 phys",
       true},
      {{1349, 400}, "OnParentWindowResize: arg=1349x400, client=1349x400 phys, logical=899x266 (DPI 1.50)", false},
      {{1400, 298},
       "OnParentWindowResize[VST3]: host attached at 1400x298 phys (logical=933x199, scale=1.50, default-as-phys=0, "
       "shrunk-below-min=1, min-as-phys=0), correcting to 1350x300 phys",
       true},
      {{1400, 299}, "OnParentWindowResize: arg=1400x299, client=1400x299 phys, logical=933x199 (DPI 1.50)", false},
      {{1354, 304},
       "OnParentWindowResize[VST3]: host attached at 1354x304 phys (logical=903x203, scale=1.50, default-as-phys=0, "
       "shrunk-below-min=0, min-as-phys=1), correcting to 1350x300 phys",
       true},
  };
  // A fresh host for each case keeps the requests and log lines of one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.client.first << "x" << c.client.second);
    FxHost host;
    // Before any window is attached, the editor reports the logical 900x200.
    EXPECT_EQ(Size(host.P().GetEditorWidth(), host.P().GetEditorHeight()), Size(900, 200));
    host.OpenEditor(FakeParent{c.client.first, c.client.second, 1.5}, false);
    // The first Tick delivers the host's attach size, and the correction decision is made there.
    host.Tick();
    EXPECT_TRUE(host.Logged(c.log));
    // A correction asks for exactly 900x200 times 1.5, once; the normal path asks for nothing.
    EXPECT_EQ(host.requests, c.corrected ? std::vector<Size>({{1350, 300}}) : std::vector<Size>());
    if (!c.corrected)
      continue;
    // The second Tick delivers the corrected size. The recorded editor size is then physical,
    // while the view is still laid out at logical 900x200.
    host.Tick();
    EXPECT_EQ(Size(host.P().GetEditorWidth(), host.P().GetEditorHeight()), Size(1350, 300));
    EXPECT_EQ(host.View().LastBounds().width, 900.f);
    EXPECT_EQ(host.View().LastBounds().height, 200.f);
  }
}

TEST(Vst3FxEditorSizing, TheConstraintIsScaledWhileAttachedAndClosingWritesNoWindowState)
{
  FxHost host;
  host.OpenEditor(FakeParent{1350, 300, 1.5}, false);
  host.Tick();
  int w = 1000, h = 500;
  // ConstrainEditorResize returns false when it had to change the size. While attached at 1.5, the
  // fixed size is scaled to 1350x300, and a second call on that result returns true.
  EXPECT_FALSE(host.P().ConstrainEditorResize(w, h));
  EXPECT_EQ(Size(w, h), Size(1350, 300));
  EXPECT_TRUE(host.P().ConstrainEditorResize(w, h));

  // The host drags its window and the page asks for another size; closing writes no window state.
  host.Parent().width = 1400;
  host.Tick(30);
  // The resize message carries two int32 values, width then height, which is why the size argument
  // is 8.
  const std::int32_t request[2] = {1000, 300};
  host.P().OnMessage(kMsgTagResizeEditor, -1, 8, request);
  host.Tick();
  host.CloseEditor();
  host.Tick(30);
  EXPECT_FALSE(std::filesystem::exists(host.SettingsFolder() / "window-state.json"));
  // After closing, the reported size goes back to the logical one, not the last physical size.
  EXPECT_EQ(Size(host.P().GetEditorWidth(), host.P().GetEditorHeight()), Size(900, 200)) << "the logical size";
  w = 1350;
  h = 300;
  // Once the editor is closed, the constraint uses the unscaled 900x200, so 1350x300 is pulled
  // back down.
  EXPECT_FALSE(host.P().ConstrainEditorResize(w, h)) << "closed: unscaled";
  EXPECT_EQ(Size(w, h), Size(900, 200));
}

} // namespace
} // namespace cv9::test
