// The effect-only standalone edition's editor: its reduced push, its one editor size, and no
// window state.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

// The whole file compiles only for the standalone effect-only build, so running these expectations
// against another edition fails at compile time instead of failing as assertions.
static_assert(kCorvel9FxEdition && kCorvel9API == iplug::kAPIAPP, "built for the standalone effect-only edition");

// The patch library's push steps, which this edition must not take.
class LibraryCorvel9 : public Corvel9 {
public:
  explicit LibraryCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}

protected:
  // Both overrides put a message on the page if they are ever called. The expected push below
  // lacks kMsgTagPresetLibrary and the browser-state reply (kMsgTagPresetActionResult), so the
  // first test proves this edition skips both steps.
  void SendPresetLibrary() override { SendJsonToUI(kMsgTagPresetLibrary, nlohmann::json::object()); }
  void SendBrowserState() override { SendBrowserStateReply(nlohmann::json::object()); }
};

// Passes the text with its byte length; an empty string goes as a null pointer with size 0.
// Returns whether OnMessage handled the tag.
bool SendText(Corvel9& p, int tag, const std::string& text)
{
  return p.OnMessage(tag, -1, static_cast<int>(text.size()), text.empty() ? nullptr : text.data());
}

TEST(FxEditor, ThePushTellsThePageItIsTheEffect)
{
  PluginHost<LibraryCorvel9> host;
  host.OpenEditor();
  // Drops what opening the editor already pushed, so only the re-sent push is compared.
  host.Page().Clear();
  // Sending a bank state first makes kMsgTagBankStateRestore part of the push.
  SendText(host.P(), kMsgTagBankState, R"({"expandedTones":true})");
  SendText(host.P(), kMsgTagRequestInit, "");
  std::vector<int> tags;
  // Each "SAMFD" entry maps to its tag; any other entry, such as the viewport probe script, maps
  // to 1000.
  for (const auto& e : host.Page().Entries())
    tags.push_back(e.kind == "SAMFD" ? e.Tag() : 1000);
  const std::vector<int> expected = {-1,
                                     kMsgTagPluginVariant,
                                     kMsgTagPluginVersion,
                                     kMsgTagParamRealValue,
                                     kMsgTagBankStateRestore,
                                     kMsgTagUIPrefs,
                                     kMsgTagMidiPortList,
                                     kMsgTagMidiLearnState,
                                     1000};
  EXPECT_EQ(tags, expected);
  // The instrument reports "synth" here, so the page tells the editions apart by this payload.
  EXPECT_EQ(host.Page().Messages(kMsgTagPluginVariant)[0].PayloadText(), "fx");
}

TEST(FxEditor, OneEditorSizeWhateverIsAsked)
{
  PluginHost<Corvel9> host;
  // In the instrument, expandedTones raises the minimum to 910 x 1000. Here the limits stay at 900
  // x 200.
  SendText(host.P(), kMsgTagBankState, R"({"expandedTones":true})");
  EXPECT_EQ(host.P().GetMinWidth(), 900);
  EXPECT_EQ(host.P().GetMaxHeight(), 200);
  const std::int32_t request[2] = {1300, 1000};
  // 8 bytes are the two int32 values. The message is handled, but no host resize is recorded
  // because the editor is already 900 x 200.
  EXPECT_TRUE(host.P().OnMessage(kMsgTagResizeEditor, -1, 8, request));
  EXPECT_EQ(host.Binding().Count(iplug::test::RecordingBinding::EKind::kResize), 0) << "already 900 x 200";

  // The parent window is larger than the editor and has a 1.5 scale. Even so, the request below
  // asks nothing of the window and starts no resize watch.
  host.OpenEditor(iplug::test::FakeParent{1350, 300, 1.5, 10, 30});
  host.Tick();
  EXPECT_TRUE(host.P().OnMessage(kMsgTagResizeEditor, -1, 8, request));
  EXPECT_TRUE(host.Windows().Requests().empty());
  EXPECT_FALSE(host.P().ResizeWatchRunning());
  EXPECT_EQ(host.P().GetEditorWidth(), 900);
  EXPECT_EQ(host.P().GetEditorHeight(), 200);

  // ConstrainEditorResize returns true only for 900 x 200 itself. Any other size, wider or taller,
  // is clamped back to 900 x 200 and returns false.
  for (auto [w, h, unchanged] :
       {std::tuple{900, 200, true}, std::tuple{1180, 200, false}, std::tuple{900, 760, false}}) {
    int cw = w, ch = h;
    EXPECT_EQ(host.P().ConstrainEditorResize(cw, ch), unchanged) << w << "x" << h;
    EXPECT_EQ(cw, 900);
    EXPECT_EQ(ch, 200);
  }
}

TEST(FxEditor, KeepsNoWindowState)
{
  // The seed writes a saved window state of 1300 x 900 before the plugin is built. The checks
  // below show that this edition neither reads nor rewrites it.
  PluginHost<Corvel9> host(48000.0, 512, [](const iplug::test::TestSandbox& s) {
    std::filesystem::create_directories(s.ConfigHome() / "Corvel-9");
    std::ofstream(s.ConfigHome() / "Corvel-9" / "window-state.json") << R"({"editorWidth":1300,"editorHeight":900})";
  });
  EXPECT_EQ(host.P().GetEditorWidth(), 900);
  EXPECT_FALSE(host.LoggedPrefix("WindowState: "));
  host.OpenEditor();
  host.Tick();
  // A frame drag followed by 30 ticks and a close would, in an edition that keeps window state,
  // mark it dirty and save it.
  host.ResizeParent(950, 260);
  host.Tick(30);
  host.CloseEditor();
  std::ifstream in(host.SettingsFolder() / "window-state.json");
  // The file's text is compared whole against the seeded text, so any rewrite, even with the same
  // values, would show.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"editorWidth":1300,"editorHeight":900})");
  EXPECT_FALSE(host.P().WindowStateDirty());
}

} // namespace
} // namespace cv9::test
