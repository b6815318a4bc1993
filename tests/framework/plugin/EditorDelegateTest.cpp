// Editor size and limits, resize requests from the editor, and the default window behaviour.
#include <gtest/gtest.h>

#include "framework/testhost/HeadlessHost.h"
#include "tests/framework/testhost/TestPlug.h"

namespace iplug::test {
namespace {

using Host = HeadlessHost<TestPlugVST3>;
using Kind = RecordingBinding::EKind;

// These are the editor size and limits that TestConfig supplies to every TestPlugVST3.
TEST(EditorSize, SeededFromConfig)
{
  Host host;
  const auto& plug = host.GetPlug();
  EXPECT_EQ(plug.GetEditorWidth(), 400);
  EXPECT_EQ(plug.GetEditorHeight(), 300);
  EXPECT_EQ(plug.GetMinWidth(), 200);
  EXPECT_EQ(plug.GetMaxWidth(), 800);
  EXPECT_EQ(plug.GetMinHeight(), 150);
  EXPECT_EQ(plug.GetMaxHeight(), 600);
}

// ConstrainEditorResize clamps each axis in place, independently, and returns true only when
// neither axis needed clamping. For example, 5000x-3 becomes 800x150.
TEST(EditorSize, ConstrainClampsAndReportsUnchanged)
{
  struct Case {
    int w, h;
    bool unchanged;
    int cw, ch;
  };
  const Case cases[] = {
      {400, 300, true, 400, 300},   {200, 150, true, 200, 150}, // the limits themselves are allowed
      {800, 600, true, 800, 600},   {199, 300, false, 200, 300}, {400, 601, false, 400, 600},
      {100, 2000, false, 200, 600}, {5000, -3, false, 800, 150},
  };
  Host host;
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    EXPECT_EQ(host.GetPlug().ConstrainEditorResize(w, h), c.unchanged) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.cw);
    EXPECT_EQ(h, c.ch);
  }
  // New limits take effect at once.
  host.GetPlug().SetSizeConstraints(300, 300, 100, 100);
  int w = 400, h = 300;
  EXPECT_FALSE(host.GetPlug().ConstrainEditorResize(w, h));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 100);
}

// The host is asked only when platform resize is on and the size differs from the current one. The
// new size is recorded even if the host refuses, and the result is the host's answer.
TEST(EditorResizeFromUI, AsksTheHostOnlyForANewSizeWithPlatformResize)
{
  struct Case {
    const char* name;
    int w, h;
    bool platform;
    bool hostAccepts;
    bool result;
    int hostCalls;
    int sizeW, sizeH; // editor size afterwards
  };
  const Case cases[] = {
      {"new size", 500, 400, true, true, true, 1, 500, 400},
      {"host refuses: size still recorded", 500, 400, true, false, false, 1, 500, 400},
      {"same size", 400, 300, true, true, false, 0, 400, 300},
      {"no platform resize", 500, 400, false, true, false, 0, 400, 300},
  };
  for (const Case& c : cases) {
    Host host;
    // The handler's return value plays the host's accept or refuse reply, and is read per case
    // through the captured reference.
    host.Binding().SetResizeHandler([&c](int, int) { return c.hostAccepts; });
    EXPECT_EQ(host.GetPlug().EditorResizeFromUI(c.w, c.h, c.platform), c.result) << c.name;
    const auto resizes = host.Binding().EventsOfKind(Kind::kResize);
    ASSERT_EQ(static_cast<int>(resizes.size()), c.hostCalls) << c.name;
    if (c.hostCalls) {
      EXPECT_EQ(resizes[0].width, c.w);
      EXPECT_EQ(resizes[0].height, c.h);
    }
    EXPECT_EQ(host.GetPlug().GetEditorWidth(), c.sizeW) << c.name;
    EXPECT_EQ(host.GetPlug().GetEditorHeight(), c.sizeH) << c.name;
  }
}

// The view opens at origin (0, 0) at scale 1, using the size from SetEditorSize. Dev tools stay
// off, and the page load, which is not from a file, waits for Ready.
TEST(EditorWindow, OpenResizeClose)
{
  Host host;
  auto& plug = host.GetPlug();
  plug.SetEditorSize(420, 310);
  void* handle = plug.OpenWindow(&host);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(host.View().IsOpen());
  EXPECT_EQ(host.View().Parent(), &host);
  const auto b = host.View().LastBounds();
  EXPECT_EQ(b.x, 0.f);
  EXPECT_EQ(b.y, 0.f);
  EXPECT_EQ(b.width, 420.f);
  EXPECT_EQ(b.height, 310.f);
  EXPECT_EQ(b.scale, 1.f);
  EXPECT_FALSE(host.View().DevToolsEnabled());
  EXPECT_TRUE(host.View().Loads().empty()) << "the page loads only once the view is ready";

  host.View().Ready();
  ASSERT_EQ(host.View().Loads().size(), 1u);
  EXPECT_FALSE(host.View().Loads()[0].isFile);

  // A parent resize changes only the view's bounds.
  plug.OnParentWindowResize(640, 480);
  EXPECT_EQ(host.View().LastBounds().width, 640.f);
  EXPECT_EQ(host.View().LastBounds().height, 480.f);
  EXPECT_EQ(host.Binding().Count(Kind::kResize), 0) << "a parent resize never asks the host";
  EXPECT_EQ(plug.GetEditorWidth(), 420) << "nor changes the recorded editor size";

  plug.ClearCalls();
  plug.CloseWindow();
  EXPECT_FALSE(host.View().IsOpen());
  // Closing the window reaches exactly one override, OnUIClose.
  EXPECT_EQ(plug.Calls(), std::vector<std::string>{"OnUIClose"});

  // Reopening creates a new view and runs the editor-init function again.
  plug.OpenWindow(&host);
  host.View().Ready();
  // The counts are cumulative on the same host view: two opens and two loads.
  EXPECT_EQ(host.View().OpenCount(), 2);
  EXPECT_EQ(host.View().Loads().size(), 2u);
  plug.CloseWindow();
}

// Without a HeadlessHost there is no web view, so OpenWindow returns null. The script callback
// still runs before EvaluateJavaScript returns, and the result passed to it is null.
TEST(EditorWindow, NoWebViewFactoryLeavesTheEditorEmpty)
{
  std::unique_ptr<TestPlugVST3> plug(ConstructPlugLocked<TestPlugVST3>(InstanceInfo{}));
  EXPECT_EQ(plug->OpenWindow(nullptr), nullptr);
  bool completed = false;
  plug->EvaluateJavaScript("1", [&completed](const char* result) {
    completed = true;
    EXPECT_EQ(result, nullptr);
  });
  EXPECT_TRUE(completed) << "a script without a page still completes, with no result";
  plug->SendParameterValueFromDelegate(kLevel, 0.5, true); // dropped, no crash
  plug->CloseWindow();
}

} // namespace
} // namespace iplug::test
