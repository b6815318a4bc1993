// The VST3 effect-only editor: fixed at 900 x 200 logical pixels, so 1350 x 300 on a 150 % screen,
// and no window state.
#include <gtest/gtest.h>

#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

static_assert(kCorvel9FxEdition && kCorvel9API == iplug::kAPIVST3, "built for the VST3 effect-only edition");

using iplug::test::FakeParent;
using Size = std::pair<int, int>;

TEST(Vst3FxEditorSizing, AttachedAt150PercentTheEditorIs1350By300)
{
  struct Case {
    Size client;
    const char* log;
  };
  const Case cases[] = {
      {{900, 200},
       "OnParentWindowResize[VST3]: host attached at 900x200 phys (logical=600x133, scale=1.50, default-as-phys=1, "
       "shrunk-below-min=1, min-as-phys=0), correcting to 1350x300 phys"},
      {{1200, 250},
       "OnParentWindowResize[VST3]: host attached at 1200x250 phys (logical=800x167, scale=1.50, default-as-phys=0, "
       "shrunk-below-min=1, min-as-phys=0), correcting to 1350x300 phys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client.first);
    PluginHost<Corvel9> host;
    EXPECT_EQ(Size(host.P().GetEditorWidth(), host.P().GetEditorHeight()), Size(900, 200));
    host.Binding().SetResizeHandler([&host](int w, int h) {
      host.Parent().width = w;
      host.Parent().height = h;
      return true;
    });
    host.OpenEditor(FakeParent{c.client.first, c.client.second, 1.5}, false);
    host.Tick();
    EXPECT_TRUE(host.Logged(c.log));
    host.Tick();
    EXPECT_EQ(Size(host.P().GetEditorWidth(), host.P().GetEditorHeight()), Size(1350, 300));
    EXPECT_EQ(host.View().LastBounds().width, 900.f);
    EXPECT_EQ(host.View().LastBounds().height, 200.f);

    int w = 1000, h = 500;
    EXPECT_FALSE(host.P().ConstrainEditorResize(w, h));
    EXPECT_EQ(Size(w, h), Size(1350, 300));
    EXPECT_TRUE(host.P().ConstrainEditorResize(w, h));

    // The host drags its window; closing writes no window state.
    host.Parent().width = 1400;
    host.Tick(30);
    host.CloseEditor();
    EXPECT_FALSE(std::filesystem::exists(host.SettingsFolder() / "window-state.json"));
    w = 1350;
    h = 300;
    EXPECT_FALSE(host.P().ConstrainEditorResize(w, h)) << "closed: unscaled";
    EXPECT_EQ(Size(w, h), Size(900, 200));
  }
}

} // namespace
} // namespace cv9::test
