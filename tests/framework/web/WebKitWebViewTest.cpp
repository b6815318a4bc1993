// The WebKitGTK web view against a real web process under a private X server: ready and loaded
// notifications, the page's messages, scripts with their results, the page folder served under
// the page scheme (and nothing outside it), the zoom, the snapshot, and a close with scripts still
// pending. One view for the whole program: each web process costs seconds.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "framework/web/WebKitWebView.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/support/display/RunMainLoop.h"

namespace iplug {
namespace {

class RecordingView : public IWebView {
public:
  void OnWebViewReady() override
  {
    ++ready;
    IWebView::OnWebViewReady();
  }
  void OnWebContentLoaded() override { ++loaded; }
  void OnMessageFromWebView(const char* json) override { messages.emplace_back(json); }
  void* Open(void* parent) { return OpenWebView(parent, 0, 0, 400, 300, 1.f); }

  int ready = 0;
  int loaded = 0;
  std::vector<std::string> messages;
};

using cv9::testing::RunUntil;

struct ScriptResult {
  bool called = false;
  std::optional<std::string> json;
};

ScriptResult Evaluate(IWebView& view, const char* script)
{
  ScriptResult r;
  view.EvaluateJavaScript(script, [&r](const char* json) {
    r.called = true;
    if (json)
      r.json = json;
  });
  RunUntil([&] { return r.called; });
  return r;
}

class WebKitWebViewTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    sWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    sBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(sWindow), sBox);
    gtk_window_set_default_size(GTK_WINDOW(sWindow), 400, 300);
    gtk_widget_show_all(sWindow);
  }

  static GtkWidget* sWindow;
  static GtkWidget* sBox;
};

GtkWidget* WebKitWebViewTest::sWindow = nullptr;
GtkWidget* WebKitWebViewTest::sBox = nullptr;

TEST_F(WebKitWebViewTest, ThePageAndThePlugInTalkBothWays)
{
  RecordingView view;
  double dpi = 1.5;
  view.SetWebViewFactory(MakeWebKitWebViewFactory({[&dpi](void*) { return dpi; }, {}}));
  ScriptResult early;
  view.SetEditorInitFunc([&view, &early] {
    view.LoadHTML("<html><body style='margin:0;background:#606F77'><script>"
                  "window.webkit.messageHandlers.callback.postMessage({msg: 'hello', n: 1, s: '\xC3\xA9'});"
                  "</script></body></html>");
    view.EvaluateJavaScript("window.early = 1", [&early](const char* json) {
      early.called = true;
      if (json)
        early.json = json;
    });
  });
  void* handle = view.Open(sBox);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(handle));
  EXPECT_EQ(view.ready, 0) << "ready comes once the view is the open one";
  ASSERT_TRUE(RunUntil([&] { return view.loaded == 1 && !view.messages.empty(); }));
  EXPECT_EQ(view.ready, 1);
  EXPECT_TRUE(early.called);
  EXPECT_FALSE(early.json.has_value()) << "a script sent while the page loads is dropped";
  EXPECT_EQ(Evaluate(view, "typeof window.early").json, "\"undefined\"");
  ASSERT_EQ(view.messages.size(), 1u);
  // The JSON text of the posted value (WebKit writes the members in an order of its own).
  EXPECT_EQ(nlohmann::json::parse(view.messages[0]),
            nlohmann::json::parse("{\"msg\":\"hello\",\"n\":1,\"s\":\"\xC3\xA9\"}"));

  struct Case {
    const char* script;
    std::optional<std::string> json;
  };
  const Case cases[] = {{"1 + 2", "3"},
                        {"'a\"b'", "\"a\\\"b\""},
                        {"({k: [true, null]})", "{\"k\":[true,null]}"},
                        {"undefined", std::nullopt},
                        {"throw new Error('x')", std::nullopt}};
  for (const Case& c : cases) {
    const ScriptResult r = Evaluate(view, c.script);
    EXPECT_TRUE(r.called) << c.script;
    EXPECT_EQ(r.json, c.json) << c.script;
  }

  // Developer extras follow the switch; off by default.
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(handle));
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(settings));
  view.SetEnableDevTools(true);
  EXPECT_TRUE(webkit_settings_get_enable_developer_extras(settings));
  view.SetEnableDevTools(false);

  // The zoom is the window's display scale over GDK's (1 under Xvfb), times the bounds' scale.
  view.SetWebViewBounds(0, 0, 400, 300, 1.f);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(handle)), 1.5);
  dpi = 1.0;
  view.SetWebViewBounds(0, 0, 400, 300, 1.f);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(handle)), 1.0);

  // The snapshot shows the page: its size is the view's, its pixels the page's background.
  std::optional<WebViewSnapshot> shot;
  SnapshotWebKitView(handle, [&shot](WebViewSnapshot s) { shot = std::move(s); });
  ASSERT_TRUE(RunUntil([&] { return shot.has_value(); }));
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(handle), &a);
  EXPECT_EQ(shot->width, a.width);
  EXPECT_EQ(shot->height, a.height);
  ASSERT_GE(shot->bgra.size(), static_cast<std::size_t>(shot->stride) * shot->height);
  const std::uint8_t* mid = shot->bgra.data() + (shot->height / 2) * shot->stride + (shot->width / 2) * 4;
  EXPECT_EQ((std::vector<int>{mid[0], mid[1], mid[2], mid[3]}), (std::vector<int>{0x77, 0x6F, 0x60, 0xFF}));

  // Closing with a script on its way calls nobody back.
  bool lateCall = false;
  view.EvaluateJavaScript("new Promise(r => setTimeout(() => r(1), 200))",
                          [&lateCall](const char*) { lateCall = true; });
  view.CloseWebView();
  RunUntil([] { return false; }, std::chrono::milliseconds(600));
  EXPECT_FALSE(lateCall);
  EXPECT_EQ(gtk_container_get_children(GTK_CONTAINER(sBox)), nullptr) << "the view left its parent";
}

// WebKit may report a finished load before the page's scripts have defined what its owner calls;
// with a ready script the owner hears of the load only once they are there, at every load.
TEST_F(WebKitWebViewTest, TheOwnerHearsOfALoadOnceThePageIsReady)
{
  class ReadyCheckingView : public RecordingView {
  public:
    void OnWebContentLoaded() override
    {
      RecordingView::OnWebContentLoaded();
      EvaluateJavaScript("typeof window.receiver",
                         [this](const char* json) { answers.emplace_back(json ? json : ""); });
    }
    std::vector<std::string> answers;
  };
  ReadyCheckingView view;
  WebKitViewOptions options;
  options.pageReadyScript = "typeof window.receiver === 'function'";
  view.SetWebViewFactory(MakeWebKitWebViewFactory(options));
  // The receiver appears 300 ms after the load has finished.
  const std::string page = "<html><body><script>"
                           "addEventListener('load', () => setTimeout(() => { window.receiver = () => 1; }, 300));"
                           "</script></body></html>";
  view.SetEditorInitFunc([&] { view.LoadHTML(page.c_str()); });
  ASSERT_NE(view.Open(sBox), nullptr);
  ASSERT_TRUE(RunUntil([&] { return view.answers.size() == 1; }));
  // A second load of the same page waits again; nothing is told twice.
  view.LoadHTML(page.c_str());
  ASSERT_TRUE(RunUntil([&] { return view.answers.size() == 2; }));
  RunUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(view.loaded, 2);
  EXPECT_EQ(view.answers, (std::vector<std::string>{"\"function\"", "\"function\""}));
  view.CloseWebView();
}

TEST_F(WebKitWebViewTest, AFileIsServedWithItsFolderAndNothingOutsideIt)
{
  cv9::testing::SandboxFolder sandbox;
  sandbox.WriteText("secret.txt", "outside");
  sandbox.WriteText("page/data.json", "{\"v\": 7}");
  sandbox.WriteText("page/app.js",
                    "window.webkit.messageHandlers.callback.postMessage('script ' + location.protocol);");
  sandbox.WriteText(
      "page/index.html",
      "<html><head><script src='app.js'></script></head><body><script>"
      "const post = m => window.webkit.messageHandlers.callback.postMessage(m);"
      "fetch('data.json').then(r => r.json()).then(j => post('data ' + j.v), e => post('data failed'));"
      "fetch('../secret.txt').then(r => r.text()).then(t => post('secret ' + t), e => post('secret refused'));"
      "fetch('%2E%2E/secret.txt').then(r => r.text()).then(t => post('secret ' + t), e => post('secret refused'));"
      "</script></body></html>");
  RecordingView view;
  view.SetWebViewFactory(MakeWebKitWebViewFactory());
  view.SetEditorInitFunc([&] { view.LoadFile((sandbox / "page/index.html").c_str(), ""); });
  ASSERT_NE(view.Open(sBox), nullptr);
  ASSERT_TRUE(RunUntil([&] { return view.messages.size() >= 4; }));
  std::vector<std::string> got = view.messages;
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"\"data 7\"", "\"script iplug-page:\"", "\"secret refused\"",
                                           "\"secret refused\""}));
  view.CloseWebView();
}

} // namespace
} // namespace iplug
