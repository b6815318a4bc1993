// The VST3 instrument's editor in a host's window on scaled and unscaled screens: the first-attach
// and reopen corrections, the resize repeated once the page has loaded, the poll that follows the
// host's window, the scaled size constraint, and the logical size kept across openings.
#include <gtest/gtest.h>

#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

static_assert(!kCorvel9FxEdition && kCorvel9API == iplug::kAPIVST3, "built for the VST3 instrument");

using iplug::test::FakeParent;
using EKind = iplug::test::RecordingBinding::EKind;

// A VST3 host: its window takes the sizes the plug-in asks for unless told to ignore them.
class Vst3Host : public PluginHost<Corvel9> {
public:
  Vst3Host()
  {
    Binding().SetResizeHandler([this](int w, int h) {
      requests.emplace_back(w, h);
      pageMessagesAtRequest.push_back(SamfdTags(Page()).size());
      if (!ignoreRequests) {
        Parent().width = w;
        Parent().height = h;
      }
      return !ignoreRequests;
    });
  }
  // Opens the editor without the page (the page loads later, when a test says so) and lets one
  // tick poll the window.
  void Attach(FakeParent window)
  {
    OpenEditor(window, false);
    Tick();
  }
  std::vector<std::pair<int, int>> requests;
  std::vector<std::size_t> pageMessagesAtRequest;
  bool ignoreRequests = false;
};

using Size = std::pair<int, int>;

TEST(Vst3EditorSizing, FirstAttachment)
{
  struct Case {
    double scale;
    Size client;
    std::vector<Size> requests;
    const char* log; // the correction's log line, or the normal path's
    Size logical;    // after the host answered
  };
  const Case cases[] = {
      {1.5,
       {1180, 760},
       {{1770, 1140}},
       "OnParentWindowResize[VST3]: host attached at 1180x760 phys (logical=787x507, scale=1.50, default-as-phys=1, "
       "shrunk-below-min=1, min-as-phys=0), correcting to 1770x1140 phys",
       {1180, 760}},
      {1.5,
       {1365, 975},
       {{1770, 1140}},
       "OnParentWindowResize[VST3]: host attached at 1365x975 phys (logical=910x650, scale=1.50, default-as-phys=0, "
       "shrunk-below-min=0, min-as-phys=1), correcting to 1770x1140 phys",
       {1180, 760}},
      {1.5,
       {1400, 1000},
       {},
       "OnParentWindowResize: arg=1400x1000, client=1400x1000 phys, logical=933x666 (DPI 1.50)",
       {933, 666}},
      // Unscaled screens are never corrected, not even below the minimum.
      {1.0,
       {1180, 760},
       {},
       "OnParentWindowResize: arg=1180x760, client=1180x760 phys, logical=1180x760 (DPI 1.00)",
       {1180, 760}},
      {1.0,
       {800, 500},
       {},
       "OnParentWindowResize: arg=800x500, client=800x500 phys, logical=800x500 (DPI 1.00)",
       {800, 500}},
      // The edges of each test: shrunk is below 909 x 649 logical, the other two allow 4 pixels.
      {1.5,
       {1363, 1200},
       {{1770, 1140}},
       "OnParentWindowResize[VST3]: host attached at 1363x1200 phys (logical=909x800, scale=1.50, "
       "default-as-phys=0, shrunk-below-min=1, min-as-phys=0), correcting to 1770x1140 phys",
       {1180, 760}},
      {1.5,
       {1364, 1200},
       {},
       "OnParentWindowResize: arg=1364x1200, client=1364x1200 phys, logical=909x800 (DPI 1.50)",
       {909, 800}},
      {1.5,
       {1500, 973},
       {{1770, 1140}},
       "OnParentWindowResize[VST3]: host attached at 1500x973 phys (logical=1000x649, scale=1.50, "
       "default-as-phys=0, shrunk-below-min=1, min-as-phys=0), correcting to 1770x1140 phys",
       {1180, 760}},
      {1.5,
       {1500, 974},
       {},
       "OnParentWindowResize: arg=1500x974, client=1500x974 phys, logical=1000x649 (DPI 1.50)",
       {1000, 649}},
      {1.5,
       {1369, 979},
       {{1770, 1140}},
       "OnParentWindowResize[VST3]: host attached at 1369x979 phys (logical=913x653, scale=1.50, "
       "default-as-phys=0, shrunk-below-min=0, min-as-phys=1), correcting to 1770x1140 phys",
       {1180, 760}},
      {1.5,
       {1370, 975},
       {},
       "OnParentWindowResize: arg=1370x975, client=1370x975 phys, logical=913x650 (DPI 1.50)",
       {913, 650}},
      // At 110 % the default taken as physical pixels is not below the minimum.
      {1.1,
       {1184, 764},
       {{1298, 836}},
       "OnParentWindowResize[VST3]: host attached at 1184x764 phys (logical=1076x695, scale=1.10, "
       "default-as-phys=1, shrunk-below-min=0, min-as-phys=0), correcting to 1298x836 phys",
       {1180, 760}},
      {1.1,
       {1185, 760},
       {},
       "OnParentWindowResize: arg=1185x760, client=1185x760 phys, logical=1077x690 (DPI 1.10)",
       {1077, 690}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << " " << c.client.first << "x" << c.client.second);
    Vst3Host host;
    host.Attach(FakeParent{c.client.first, c.client.second, c.scale});
    EXPECT_TRUE(host.Logged(c.log));
    EXPECT_EQ(host.requests, c.requests);
    host.Tick(3);
    EXPECT_EQ(host.requests, c.requests) << "one request at most";
    EXPECT_EQ(host.View().LastBounds().width, static_cast<float>(c.logical.first));
    EXPECT_EQ(host.View().LastBounds().height, static_cast<float>(c.logical.second));
    EXPECT_EQ(host.P().StoredLogicalEditorWidth(), c.logical.first);
    EXPECT_EQ(host.P().GetEditorWidth(), host.Parent().width) << "the editor size is the physical client";
    EXPECT_EQ(host.P().GetEditorHeight(), host.Parent().height);
  }
}

// The host keeps its size: the page adapts to it, and nothing is asked again.
TEST(Vst3EditorSizing, AHostThatIgnoresTheCorrectionEndsOnTheNormalPath)
{
  Vst3Host host;
  host.ignoreRequests = true;
  host.Attach(FakeParent{1180, 760, 1.5});
  ASSERT_EQ(host.requests.size(), 1u);
  host.Tick();
  EXPECT_TRUE(host.Logged("OnParentWindowResize: arg=1180x760, client=1180x760 phys, logical=786x506 (DPI 1.50)"));
  host.View().PageLoaded();
  host.Tick(5);
  EXPECT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.View().LastBounds().width, 786.f);
}

// Closed at 1200 x 800 logical on a 125 % screen, reopened by a host that kept an old 1180 x 760.
TEST(Vst3EditorSizing, AReopenedEditorGetsItsStoredSizeBackAfterThePageLoads)
{
  Vst3Host host;
  host.Attach(FakeParent{1500, 1000, 1.25});
  ASSERT_TRUE(host.requests.empty());
  EXPECT_EQ(host.P().StoredLogicalEditorWidth(), 1200);
  host.CloseEditor();
  EXPECT_EQ(host.P().GetEditorWidth(), 1200) << "closed: the stored logical size";

  host.ignoreRequests = true;
  host.Attach(FakeParent{1180, 760, 1.25});
  EXPECT_TRUE(host.Logged("OnParentWindowResize[VST3]: correcting reopened size 1180x760 phys -> 1500x1000 phys "
                          "(logical=1200x800, DPI 1.25)"));
  EXPECT_EQ(host.requests, (std::vector<Size>{{1500, 1000}}));
  EXPECT_FALSE(host.LoggedPrefix("OnParentWindowResize[VST3]: host attached")) << "no first-attach check";

  // The page loads: the request is repeated right after the plug-in variant and version.
  host.Page().Clear();
  host.ignoreRequests = false;
  host.View().PageLoaded();
  EXPECT_TRUE(host.Logged("OnWebContentLoaded[VST3]: deferred host resize to 1500x1000 phys"));
  ASSERT_EQ(host.requests, (std::vector<Size>{{1500, 1000}, {1500, 1000}}));
  const std::vector<int> tags = SamfdTags(host.Page());
  EXPECT_EQ(tags, FreshPushTags());
  EXPECT_EQ(host.pageMessagesAtRequest.back(), 3u) << "after -1, PluginVariant and PluginVersion";
  host.Tick();
  EXPECT_EQ(host.View().LastBounds().width, 1200.f);
  EXPECT_EQ(host.P().GetEditorWidth(), 1500);
}

// Stored 1200 x 800 logical, so 1500 x 1000 expected at 125 %.
TEST(Vst3EditorSizing, AReopenedWindowWithinFourPixelsIsLeftAlone)
{
  struct Case {
    Size client;
    bool corrected;
  };
  const Case cases[] = {{{1503, 997}, false}, {{1504, 1004}, false}, {{1505, 1000}, true}, {{1500, 995}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.client.first << "x" << c.client.second);
    Vst3Host host;
    host.Attach(FakeParent{1500, 1000, 1.25});
    host.CloseEditor();
    host.Attach(FakeParent{c.client.first, c.client.second, 1.25});
    EXPECT_EQ(host.requests, c.corrected ? std::vector<Size>({{1500, 1000}}) : std::vector<Size>());
    if (!c.corrected) {
      EXPECT_EQ(host.View().LastBounds().width, static_cast<float>(static_cast<int>(c.client.first / 1.25f)));
    }
  }
}

// A fresh instance on an unscaled screen whose host holds a size from a 150 % screen.
TEST(Vst3EditorSizing, AnUnscaledHostNearTheScaledDefaultIsCorrected)
{
  struct Case {
    Size preAttach; // 0 x 0: none
    Size client;
    bool corrected;
  };
  const Case cases[] = {{{0, 0}, {1770, 1140}, true},
                        {{0, 0}, {1794, 1116}, true},
                        {{0, 0}, {1795, 1140}, false},
                        {{1778, 1132}, {1900, 1300}, true},
                        {{1779, 1140}, {1900, 1300}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.preAttach.first << " " << c.client.first << "x" << c.client.second);
    Vst3Host host;
    if (c.preAttach.first > 0) {
      host.P().OnParentWindowResize(c.preAttach.first, c.preAttach.second);
      EXPECT_TRUE(host.LoggedPrefix("OnParentWindowResize[VST3]: ignoring pre-attach resize"));
    }
    host.Attach(FakeParent{c.client.first, c.client.second, 1.0});
    EXPECT_EQ(host.requests, c.corrected ? std::vector<Size>({{1180, 760}}) : std::vector<Size>());
  }
}

TEST(Vst3EditorSizing, HostResizesShowAfterTheNextPoll)
{
  Vst3Host host;
  host.Attach(FakeParent{1770, 1140, 1.5});
  host.ResizeParent(1500, 1200); // the framework's entry: ignored while attached
  EXPECT_EQ(host.View().LastBounds().width, 1180.f);
  EXPECT_EQ(host.P().GetEditorWidth(), 1770);
  host.Tick();
  EXPECT_EQ(host.View().LastBounds().width, 1000.f);
  EXPECT_EQ(host.View().LastBounds().height, 800.f);
  EXPECT_EQ(host.P().GetEditorWidth(), 1500);
  EXPECT_EQ(host.P().StoredLogicalEditorWidth(), 1000);
  // The size is saved in logical pixels 400 ms later.
  host.Tick(25);
  EXPECT_EQ(ReadFileText(host.SettingsFolder() / "window-state.json"),
            "{\n  \"editorHeight\": 800,\n  \"editorWidth\": 1000\n}\n");
}

// The page's first state comes after the window's size has been taken: the page starts at its
// logical size without waiting for a tick.
TEST(Vst3EditorSizing, ThePageLoadingPollsTheWindowFirst)
{
  Vst3Host host;
  host.OpenEditor(FakeParent{1500, 1200, 1.5});
  EXPECT_EQ(host.View().LastBounds().width, 1000.f);
  EXPECT_EQ(host.View().LastBounds().height, 800.f);
  EXPECT_EQ(host.P().GetEditorWidth(), 1500);
  EXPECT_TRUE(host.requests.empty());
}

TEST(Vst3EditorSizing, TheConstraintFollowsTheWindowsScale)
{
  struct Case {
    double scale; // 0: not attached
    bool expanded;
    Size asked, given;
  };
  const Case cases[] = {{1.5, false, {900, 2000}, {1365, 2000}}, {1.5, false, {1770, 1140}, {1770, 1140}},
                        {1.5, true, {1770, 1140}, {1770, 1500}}, {1.5, false, {200000, 90}, {150000, 975}},
                        {1.0, false, {900, 2000}, {910, 2000}},  {0.0, false, {1365, 700}, {1365, 700}},
                        {0.0, true, {1000, 700}, {1000, 1000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << " " << c.asked.first << "x" << c.asked.second);
    Vst3Host host;
    if (c.expanded) {
      const std::string bank = R"({"expandedTones":true})";
      host.P().OnMessage(kMsgTagBankState, -1, static_cast<int>(bank.size()), bank.data());
    }
    if (c.scale > 0)
      host.Attach(FakeParent{1770, 1140, c.scale});
    int w = c.asked.first, h = c.asked.second;
    EXPECT_EQ(host.P().ConstrainEditorResize(w, h), c.asked == c.given);
    EXPECT_EQ(Size(w, h), c.given);
  }
}

TEST(Vst3EditorSizing, ThePageAsksInLogicalPixelsAndTheHostGetsPhysicalOnes)
{
  Vst3Host host;
  host.Attach(FakeParent{1770, 1140, 1.5});
  const std::int32_t request[2] = {1000, 800};
  EXPECT_TRUE(host.P().OnMessage(kMsgTagResizeEditor, -1, 8, request));
  EXPECT_TRUE(host.Logged("OnMessage[ResizeEditor]: logical=1000x800, toHost=1500x1200, current=1770x1140"));
  EXPECT_EQ(host.requests, (std::vector<Size>{{1500, 1200}}));
  EXPECT_EQ(host.P().StoredLogicalEditorWidth(), 1000);
  EXPECT_TRUE(host.P().ResizeWatchRunning());
  host.Tick();
  EXPECT_EQ(host.View().LastBounds().width, 1000.f);

  // Reopened by a host that restores the window it had: the stored size is kept.
  host.CloseEditor();
  host.Attach(FakeParent{1500, 1200, 1.5});
  EXPECT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.View().LastBounds().width, 1000.f);

  // A host-state restore forgets it: the next opening takes the window as the host gives it.
  host.CloseEditor();
  EXPECT_GT(host.LoadState(host.SaveState()), 0);
  EXPECT_FALSE(host.P().HasStoredEditorSize());
  EXPECT_EQ(host.P().StoredLogicalEditorWidth(), 1180);
  EXPECT_EQ(host.P().GetEditorWidth(), 1180);
  host.Attach(FakeParent{1200, 900, 1.5});
  EXPECT_EQ(host.requests.size(), 1u) << "no reopen correction";
  EXPECT_EQ(host.View().LastBounds().width, 800.f);
  EXPECT_EQ(host.View().LastBounds().height, 600.f);
}

// Closing before the 400 ms are up writes the window's size at once, in logical pixels: after a
// host resize the poll noted, and while the watch after a page's request runs (the window as it is
// at the close, here dragged wider since).
TEST(Vst3EditorSizing, ClosingWritesAPendingSizeAtOnce)
{
  for (const bool pageAsked : {false, true}) {
    SCOPED_TRACE(pageAsked ? "page asked" : "host resized");
    Vst3Host host;
    host.Attach(FakeParent{1770, 1140, 1.5});
    host.Tick(25);
    ASSERT_FALSE(std::filesystem::exists(host.SettingsFolder() / "window-state.json")) << "nothing changed yet";
    if (pageAsked) {
      const std::int32_t request[2] = {1000, 800};
      host.P().OnMessage(kMsgTagResizeEditor, -1, 8, request);
      host.Parent().width = 1650;
    } else {
      host.Parent().width = 1500;
      host.Parent().height = 1200;
      host.Tick();
    }
    host.CloseEditor();
    EXPECT_EQ(ReadFileText(host.SettingsFolder() / "window-state.json"),
              pageAsked ? "{\n  \"editorHeight\": 800,\n  \"editorWidth\": 1100\n}\n"
                        : "{\n  \"editorHeight\": 800,\n  \"editorWidth\": 1000\n}\n");
  }
}

} // namespace
} // namespace cv9::test
