// The page message dispatcher of the standalone instrument: every tag with an empty and a
// non-empty payload (result, replies, side effect), the key-event filter in front of the
// framework's decoder, and the page's resize requests.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

#include "framework/base/Base64.h"
#include "platform/fake/FakeEditorPlatform.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using nlohmann::json;
using platform::fake::FakeClipboard;
using platform::fake::FakeKeySink;
using platform::fake::FakeShellOpen;

// Each dispatcher row builds a fresh Fixture, so one row's effects cannot leak into the next.
struct Fixture {
  PluginHost<Corvel9> host;
  FakeClipboard clipboard;
  FakeShellOpen shell;
  FakeKeySink keys;

  Fixture()
  {
    host.UsePlatform({.clipboard = &clipboard, .shell = &shell, .keys = &keys});
    host.OpenEditor();
    host.Tick();
    // Preset clipboard text makes an unwanted write detectable; it also answers the read request
    // rows.
    clipboard.SetText("kept");
    // Clears the push from opening the editor, so each row sees only its own replies.
    host.Page().Clear();
  }

  bool Send(int tag, const std::string& payload)
  {
    return host.P().OnMessage(tag, -1, static_cast<int>(payload.size()), payload.empty() ? nullptr : payload.data());
  }

  // The tags of the messages sent to the page since the clear.
  std::vector<int> SentTags() { return SamfdTags(host.Page()); }
};

TEST(PageDispatcher, EveryTagWithEmptyAndNonEmptyPayload)
{
  // handled is OnMessage's return value, replies are the page tags expected in order, and check
  // runs optional extra assertions.
  struct Row {
    int tag;
    std::string payload;
    bool handled;
    std::vector<int> replies;
    std::function<void(Fixture&)> check;
  };
  const std::string keyDown = R"({"type":"keydown","code":"KeyS","keyCode":83,"ctrlKey":true})";
  // The resize payload is the raw 8 bytes of two int32 values, 1000 and 800, in native byte order.
  const std::string resize(reinterpret_cast<const char*>(std::array<std::int32_t, 2>{1000, 800}.data()), 8);
  const std::vector<Row> rows = {
      {kMsgTagRequestInit, "", true, FreshPushTags(), {}},
      {kMsgTagRequestInit, "x", true, FreshPushTags(), {}},
      {kMsgTagBankState,
       "",
       true,
       {},
       [](Fixture& f) {
         // With an empty bank state the tones are not expanded, and the minimum height is 650.
         EXPECT_EQ(f.host.P().BankStateJson(), "");
         EXPECT_EQ(f.host.P().GetMinHeight(), 650);
       }},
      {kMsgTagBankState,
       R"({"expandedTones":true})",
       true,
       {},
       [](Fixture& f) {
         EXPECT_EQ(f.host.P().BankStateJson(), R"({"expandedTones":true})");
         EXPECT_TRUE(f.host.P().ExpandedTones());
         // Expanded tones raise the minimum to 910 x 1000 and leave the maximum height at 100000.
         EXPECT_EQ(f.host.P().GetMinHeight(), 1000);
         EXPECT_EQ(f.host.P().GetMinWidth(), 910);
         EXPECT_EQ(f.host.P().GetMaxHeight(), 100000);
       }},
      {kMsgTagPresetAction,
       "",
       true,
       {kMsgTagPresetActionResult},
       [](Fixture& f) {
         // An empty preset action is still answered, with an error under operation "unknown".
         EXPECT_EQ(
             f.host.Page().Messages(kMsgTagPresetActionResult)[0].json,
             json({{"operation", "unknown"}, {"status", "error"}, {"message", "Preset action payload is empty"}}));
       }},
      {kMsgTagPresetAction, R"({"operation":"savePatch"})", true, {kMsgTagPresetActionResult}, {}},
      {kMsgTagUIPrefs,
       "",
       true,
       {},
       [](Fixture& f) {
         EXPECT_EQ(f.host.P().UiPrefsJson(), "");
         EXPECT_EQ(f.host.P().CcMap().knobMode.load(), kKnobScaling);
         EXPECT_FALSE(std::filesystem::exists(f.host.SettingsFolder() / "preferences.json")) << "file untouched";
       }},
      {kMsgTagUIPrefs,
       R"({"knobMode":"jump"})",
       true,
       {},
       [](Fixture& f) {
         EXPECT_EQ(f.host.P().CcMap().knobMode.load(), kKnobJump);
         // Preferences are written pretty-printed with a two-space indent and a trailing newline.
         EXPECT_EQ(ReadFileText(f.host.SettingsFolder() / "preferences.json"), "{\n  \"knobMode\": \"jump\"\n}\n");
       }},
      {kMsgTagOpenUrl, "", true, {}, [](Fixture& f) { EXPECT_TRUE(f.shell.Requests().empty()); }},
      {kMsgTagOpenUrl,
       "https://example.org/",
       true,
       {},
       [](Fixture& f) { EXPECT_EQ(f.shell.Requests().at(0).target, "https://example.org/"); }},
      {kMsgTagMidiPortSelect, "", true, {kMsgTagMidiPortList}, {}},
      {kMsgTagMidiPortSelect, R"({"direction":"in","name":"X"})", true, {kMsgTagMidiPortList}, {}},
      {kMsgTagMidiPortRefresh, "", true, {kMsgTagMidiPortList}, {}},
      {kMsgTagMidiPortRefresh, "anything", true, {kMsgTagMidiPortList}, {}},
      {kMsgTagForwardKeyEvent, "", true, {}, [](Fixture& f) { EXPECT_TRUE(f.keys.Keys().empty()); }},
      {kMsgTagForwardKeyEvent, keyDown, true, {}, [](Fixture& f) { EXPECT_EQ(f.keys.Keys().at(0).key.vk, 83); }},
      {kMsgTagClipboardWrite, "", true, {}, [](Fixture& f) { EXPECT_EQ(f.clipboard.ReadText(), "kept"); }},
      {kMsgTagClipboardWrite, "日本 🎹", true, {}, [](Fixture& f) { EXPECT_EQ(f.clipboard.ReadText(), "日本 🎹"); }},
      {kMsgTagClipboardReadRequest,
       "",
       true,
       {kMsgTagClipboardReadResult},
       [](Fixture& f) { EXPECT_EQ(f.host.Page().Messages(kMsgTagClipboardReadResult)[0].PayloadText(), "kept"); }},
      {kMsgTagClipboardReadRequest, "ignored", true, {kMsgTagClipboardReadResult}, {}},
      {kMsgTagMidiLearnRequest, "", true, {}, {}},
      {kMsgTagMidiLearnRequest, R"({"op":"setActive","active":true})", true, {kMsgTagMidiLearnState}, {}},
      {kMsgTagOpenManualPdf, "", true, {}, {}},
      {kMsgTagOpenManualPdf, "ja", true, {}, {}},
      {kMsgTagResizeEditor, "", false, {}, {}},
      {kMsgTagResizeEditor,
       resize.substr(0, 7),
       false,
       {},
       [](Fixture& f) { EXPECT_TRUE(f.host.Logged("OnMessage[ResizeEditor]: bad payload (size=7)")); }},
      {kMsgTagResizeEditor, resize, true, {}, [](Fixture& f) { EXPECT_EQ(f.host.P().GetEditorWidth(), 1000); }},
  };
  for (const Row& row : rows) {
    Fixture f;
    SCOPED_TRACE(::testing::Message() << "tag " << row.tag << " payload '" << row.payload << "'");
    EXPECT_EQ(f.Send(row.tag, row.payload), row.handled);
    EXPECT_EQ(f.SentTags(), row.replies);
    if (row.check)
      row.check(f);
  }

  // Page-bound and unknown tags: false, nothing sent, nothing changed.
  Fixture f;
  // Tags that only flow to the page, plus -1, 0 and other numbers with no handler, return false
  // for both payloads. Afterwards the page, the clipboard and the bank state are all unchanged.
  for (int tag : std::initializer_list<int>{
           kMsgTagBankStateRestore, kMsgTagPresetActionResult, kMsgTagPresetLibrary, kMsgTagParamRealValue,
           kMsgTagMidiPortList, kMsgTagPluginVariant, kMsgTagClipboardReadResult, kMsgTagMidiLearnState,
           kMsgTagMidiLearnActionResult, kMsgTagPluginVersion, -1, 0, 99, 101, 213, 214, 224, 100000}) {
    EXPECT_FALSE(f.Send(tag, "{}")) << tag;
    EXPECT_FALSE(f.Send(tag, "")) << tag;
  }
  EXPECT_TRUE(f.SentTags().empty());
  EXPECT_EQ(f.clipboard.Writes().size(), 0u);
  EXPECT_EQ(f.host.P().BankStateJson(), "");
}

TEST(PageDispatcher, OnlyAParsedKeyEventIsDropped)
{
  Fixture f;
  const std::string data = iplug::Base64Encode("pasted", 6);
  // Reaches the framework's decoder, which drops it as a kind it does not know.
  f.host.View().Post(R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":0,"C":0,"A":0,"isUp":false})");
  // No "unknown" drop is logged: the parsed key event is stopped by the filter before the decoder.
  EXPECT_FALSE(f.host.LoggedPrefix("WebViewEditorDelegate: page message dropped (unknown")) << "dropped before";
  // The key event's name appears only as the value of an extra field. The message is still
  // dispatched, and its Base64 data lands in the clipboard.
  f.host.View().Post(R"({"msg":"SAMFUI","msgTag":215,"ctrlTag":-1,"data":")" + data + R"(","note":"SKPFUI"})");
  EXPECT_EQ(f.clipboard.ReadText(), "pasted") << "a message that merely contains the letters is handled";
  // Unparsable text passes the filter, and the decoder logs it as not JSON.
  f.host.View().Post(R"({"msg":"SKPFUI")");
  EXPECT_TRUE(f.host.LoggedPrefix("WebViewEditorDelegate: page message dropped (not JSON")) << "unparsable: decoder";
  // A JSON array also passes the filter, and the decoder rejects it as not an object.
  f.host.View().Post(R"([{"msg":"SKPFUI"}])");
  EXPECT_TRUE(f.host.LoggedPrefix("WebViewEditorDelegate: page message dropped (not a JSON object"));
}

// The page asks for editor sizes in logical pixels; the standalone window is resized to them
// (scaled, with its frame) and reports back later through its resize.
TEST(PageDispatcher, ResizeEditorInTheStandaloneWindow)
{
  struct Case {
    const char* what;
    double scale;
    bool window;
    bool expanded;
    std::int32_t w, h;
    int editorW, editorH; // the editor size afterwards
    int outerW, outerH;   // the outer size asked of the window (0: none)
    bool watch;
  };
  // The outer size asked of the window is the scaled editor size plus this frame. For example,
  // 1000 x 800 at scale 1.5 becomes 1500+16 x 1200+39.
  constexpr int kFrameW = 16, kFrameH = 39;
  const Case cases[] = {
      {"scale 1", 1.0, true, false, 1000, 800, 1000, 800, 1000 + kFrameW, 800 + kFrameH, true},
      {"scale 1.5", 1.5, true, false, 1000, 800, 1000, 800, 1500 + kFrameW, 1200 + kFrameH, true},
      {"rounded", 1.25, true, false, 1001, 801, 1001, 801, 1251 + kFrameW, 1001 + kFrameH, true},
      {"width beyond the maximum", 1.0, true, false, 100001, 800, 100000, 800, 100000 + kFrameW, 800 + kFrameH, true},
      {"too small", 1.0, true, false, -5, 10, 910, 650, 910 + kFrameW, 650 + kFrameH, true},
      {"expanded tones", 1.0, true, true, 1000, 700, 1000, 1000, 1000 + kFrameW, 1000 + kFrameH, true},
      {"the current size", 1.0, true, false, 1180, 760, 1180, 760, 0, 0, false},
      {"the current size at 1.5", 1.5, true, false, 1180, 760, 1180, 760, 0, 0, false},
      {"no window: the host is asked", 1.0, false, false, 1000, 800, 1000, 800, 0, 0, true},
      {"no window, current size", 1.5, false, false, 1180, 760, 1180, 760, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginHost<Corvel9> host;
    if (c.expanded)
      host.P().OnMessage(kMsgTagBankState, -1, 22, R"({"expandedTones":true})");
    if (c.window) {
      // The parent opens at the default 1180 x 760 editor size times the scale, so no window
      // request is needed at open.
      iplug::test::FakeParent parent{static_cast<int>(1180 * c.scale), static_cast<int>(760 * c.scale), c.scale,
                                     kFrameW, kFrameH};
      host.OpenEditor(parent);
      host.Tick();
      ASSERT_EQ(host.Windows().Requests().size(), 0u) << "opened at its size";
    }
    // Forgets the resizes recorded so far, so only those caused by the request below are counted.
    host.Binding().Clear();
    const std::int32_t payload[2] = {c.w, c.h};
    EXPECT_TRUE(host.P().OnMessage(kMsgTagResizeEditor, -1, 8, payload));
    EXPECT_EQ(host.P().GetEditorWidth(), c.editorW);
    EXPECT_EQ(host.P().GetEditorHeight(), c.editorH);
    EXPECT_EQ(host.P().ResizeWatchRunning(), c.watch);
    if (c.outerW) {
      ASSERT_EQ(host.Windows().Requests().size(), 1u);
      EXPECT_EQ(host.Windows().Requests()[0], std::make_pair(c.outerW, c.outerH));
      // The window keeps its old width until a later tick: the request is only queued inside the
      // call.
      EXPECT_EQ(host.Parent().width, static_cast<int>(1180 * c.scale)) << "applied later, not inside the call";
    } else {
      EXPECT_EQ(host.Windows().Requests().size(), 0u);
    }
    const auto resizes = host.Binding().EventsOfKind(iplug::test::RecordingBinding::EKind::kResize);
    EXPECT_EQ(resizes.size(), !c.window && c.watch ? 1u : 0u) << "the host is asked only without a window";
  }
}

// The user drags the frame; then the page asks for the size it asked for last. The window has
// another size, so it is resized although the recorded editor size did not change.
TEST(PageDispatcher, ResizeBackToTheLastRequestAfterAFrameDrag)
{
  PluginHost<Corvel9> host;
  host.OpenEditor();
  host.Tick();
  host.ResizeParent(1300, 900);
  // Dragging the frame leaves the recorded editor size at 1180, so a request for 1180 x 760
  // matches the record but not the window.
  EXPECT_EQ(host.P().GetEditorWidth(), 1180) << "a window resize does not change the recorded size";
  const std::int32_t payload[2] = {1180, 760};
  EXPECT_TRUE(host.P().OnMessage(kMsgTagResizeEditor, -1, 8, payload));
  ASSERT_EQ(host.Windows().Requests().size(), 1u);
  // This default parent adds no frame, so the outer size equals the requested size.
  EXPECT_EQ(host.Windows().Requests()[0], std::make_pair(1180, 760));
  host.Tick();
  EXPECT_EQ(host.Parent().width, 1180);
  // After the tick, both the window and the view bounds are 1180 wide.
  EXPECT_EQ(host.View().LastBounds().width, 1180.f);
  EXPECT_TRUE(host.P().OnMessage(kMsgTagResizeEditor, -1, 8, payload));
  EXPECT_EQ(host.Windows().Requests().size(), 1u) << "now window and record agree: nothing to do";
}

} // namespace
} // namespace cv9::test
