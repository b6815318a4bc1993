// Keys forwarded to the host window, the clipboard round trip, links and the manual.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fake/FakeEditorPlatform.h"
#include "tests/core/plugin/PluginTestSupport.h"
#include "tests/platform/ScopedEnv.h"

namespace cv9::test {
namespace {

using platform::fake::FakeClipboard;
using platform::fake::FakeKeySink;
using platform::fake::FakeShellOpen;

bool SendText(Corvel9& p, int tag, const std::string& text)
{
  return p.OnMessage(tag, -1, static_cast<int>(text.size()), text.empty() ? nullptr : text.data());
}

TEST(KeyForwarding, DeliversToTheEditorsWindowAndLogs)
{
  PluginHost<Corvel9> host;
  FakeKeySink keys;
  // Only the key sink is replaced; the other platform services keep their defaults.
  host.UsePlatform({.keys = &keys});
  SendText(host.P(), kMsgTagForwardKeyEvent, R"({"type":"keydown","code":"KeyS","ctrlKey":true})");
  // Without an open editor there is no window to deliver to, so nothing reaches the sink.
  EXPECT_TRUE(keys.Keys().empty()) << "no window yet";

  host.OpenEditor();
  // The virtual key comes out as 83 although keyCode is 0, so it follows from "code", not from
  // "keyCode".
  SendText(host.P(), kMsgTagForwardKeyEvent,
           R"({"type":"keydown","key":"s","code":"KeyS","keyCode":0,"ctrlKey":true})");
  // ctrlKey holds a string here, and the check below shows it counts as not pressed.
  SendText(host.P(), kMsgTagForwardKeyEvent, R"({"type":"keyup","code":"KeyS","keyCode":83,"ctrlKey":"yes"})");
  // F25 is logged with the send mode but is not delivered. This line, the unterminated object on
  // the next line and the array after it never reach the sink.
  SendText(host.P(), kMsgTagForwardKeyEvent, R"({"type":"keydown","code":"F25"})");
  SendText(host.P(), kMsgTagForwardKeyEvent, R"({"type":"keydown","code":"KeyA")");
  SendText(host.P(), kMsgTagForwardKeyEvent, R"(["keydown"])");
  // Only the well-formed KeyS down and up events arrive, in the order they were sent.
  ASSERT_EQ(keys.Keys().size(), 2u);
  EXPECT_EQ(keys.Keys()[0].hostWindow, host.P().NativeParent());
  EXPECT_EQ(keys.Keys()[0].key.vk, 83);
  EXPECT_EQ(keys.Keys()[0].key.message, platform::kWmKeyDown);
  EXPECT_TRUE(keys.Keys()[0].key.ctrl);
  EXPECT_EQ(keys.Keys()[1].key.message, platform::kWmKeyUp);
  EXPECT_FALSE(keys.Keys()[1].key.ctrl) << "a member of another type takes its default";
  EXPECT_TRUE(host.Logged("KeyFwd: host=0 mode=send code=KeyS"));
  EXPECT_TRUE(host.Logged("KeyFwd: host=0 mode=send code=F25"));
  // Each delivered key logs its code, virtual key, message id in hex, modifier flags and whether
  // delivery ran on the same thread.
  EXPECT_TRUE(host.LoggedPrefix("KeyFwd(win): code=KeyS vk=83 msg=0x100 mods(C1S0A0) sameThread=1 host=0x"));
  EXPECT_TRUE(host.LoggedPrefix("KeyFwd(win): code=KeyS vk=83 msg=0x101 mods(C0S0A0)"));
}

TEST(KeyForwarding, HostsThatGetPostedKeys)
{
  // For these host names the log shows post mode and a different host value. In the default host
  // the log shows mode=send and host=0.
  for (const auto& [name, expected] : {std::pair{"Logic", "KeyFwd: host=21 mode=post code=Enter"},
                                       std::pair{"Bitwig Studio", "KeyFwd: host=34 mode=post code=Enter"}}) {
    iplug::test::HeadlessHostOptions options;
    options.hostName = name;
    // The seed resets the logger before the plugin is built, so each host's log is read from its
    // own sandbox's file.
    options.seed = [](const iplug::test::TestSandbox&) { cv9::test::ResetLogger(); };
    iplug::test::HeadlessHost<Corvel9> host(options);
    // No editor is opened: the forwarding decision is logged even without a window.
    host.Prepare(48000, 64);
    SendText(host.GetPlug(), kMsgTagForwardKeyEvent, R"({"type":"keydown","code":"Enter"})");
    std::ifstream in(host.Sandbox().Temp() / "corvel9.log");
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find(expected), std::string::npos) << name;
  }
}

TEST(Clipboard, WriteAndReadBack)
{
  PluginHost<Corvel9> host;
  FakeClipboard clipboard;
  host.UsePlatform({.clipboard = &clipboard});
  host.OpenEditor();
  host.Page().Clear();
  ASSERT_TRUE(SendText(host.P(), kMsgTagClipboardReadRequest, ""));
  auto results = host.Page().Messages(kMsgTagClipboardReadResult);
  ASSERT_EQ(results.size(), 1u);
  // Even an empty clipboard gets one reply; its second integer is 0 and it carries no text.
  EXPECT_EQ(results[0].ints.at(1), 0) << "an empty clipboard answers without data";
  // Japanese text and an emoji check that multi-byte UTF-8 survives the round trip byte for byte.
  const std::string chain = R"({"kind":"fxChain","slots":[{"type":10,"name":"リバーブ 🎛"}]})";
  ASSERT_TRUE(SendText(host.P(), kMsgTagClipboardWrite, chain));
  ASSERT_TRUE(SendText(host.P(), kMsgTagClipboardReadRequest, ""));
  results = host.Page().Messages(kMsgTagClipboardReadResult);
  EXPECT_EQ(results.back().PayloadText(), chain);
  // A failing clipboard still reports the write as handled, but the earlier content stays in
  // place.
  clipboard.SetFailing(true);
  ASSERT_TRUE(SendText(host.P(), kMsgTagClipboardWrite, "lost"));
  EXPECT_EQ(clipboard.ReadText(), chain);
}

TEST(Links, OnlyWebLinksAreOpened)
{
  struct Case {
    std::string url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.org/manual", true},
      {"http://a b\"c';|$(rm -rf ~)&x=1 `id`", true},
      {"http://", true},
      {"HTTPS://example.org/", false},
      {"Http://example.org/", false},
      {"mailto:someone@example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {" https://example.org/", false},
      {"ftp://example.org/", false},
  };
  PluginHost<Corvel9> host;
  FakeShellOpen shell;
  host.UsePlatform({.shell = &shell});
  for (const Case& c : cases)
    SendText(host.P(), kMsgTagOpenUrl, c.url);
  std::vector<std::string> opened;
  for (const auto& r : shell.Requests()) {
    // Links open as web targets, never as files.
    EXPECT_FALSE(r.file);
    opened.push_back(r.target);
  }
  std::vector<std::string> expected;
  for (const Case& c : cases)
    if (c.opened)
      expected.push_back(c.url);
  EXPECT_EQ(opened, expected);
  const auto log = host.LogMessages();
  // Each of the 7 rejected cases logs the rejection once.
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnMessage[OpenUrl]: rejected non-http(s) url"), 7);
}

TEST(Links, TheManualIsLookedUpInOrder)
{
  PluginHost<Corvel9> host;
  FakeShellOpen shell;
  host.UsePlatform({.shell = &shell});
  // ScopedEnv puts the environment back when the test ends.
  cv9::testing::ScopedEnv env;
  const auto root = host.Sandbox().Root();
  // The data directories list contains an empty element between share1 and share2.
  env.Set("XDG_DATA_DIRS", (root / "share1").string() + "::" + (root / "share2").string());
  const auto place = [](const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "%PDF";
  };

  // An unknown language such as "jp" falls back to the English file name. "ja" asks for the
  // Japanese one, which is also missing.
  SendText(host.P(), kMsgTagOpenManualPdf, "jp");
  EXPECT_TRUE(host.Logged("OnMessage[OpenManualPdf]: manual PDF not found (Corvel-9-Manual-en.pdf)"));
  SendText(host.P(), kMsgTagOpenManualPdf, "ja");
  EXPECT_TRUE(host.Logged("OnMessage[OpenManualPdf]: manual PDF not found (Corvel-9-Manual-ja.pdf)"));
  EXPECT_TRUE(shell.Requests().empty());

  const auto documents = host.Sandbox().Documents() / "Corvel-9" / "Corvel-9-Manual-en.pdf";
  place(documents);
  // "ja " with a trailing space is not "ja", so the English manual is used, now found under
  // Documents and opened as a file.
  SendText(host.P(), kMsgTagOpenManualPdf, "ja ");
  ASSERT_EQ(shell.Requests().size(), 1u);
  EXPECT_TRUE(shell.Requests()[0].file);
  EXPECT_EQ(shell.Requests()[0].target, documents.string());

  const auto second = root / "share2" / "Corvel-9" / "Corvel-9-Manual-en.pdf";
  place(second);
  // Once share2 holds a copy it wins over Documents, and a copy in share1 then wins over both. The
  // lookup order is the data directories in list order, then Documents.
  SendText(host.P(), kMsgTagOpenManualPdf, "en");
  EXPECT_EQ(shell.Requests().back().target, second.string());
  const auto first = root / "share1" / "Corvel-9" / "Corvel-9-Manual-en.pdf";
  place(first);
  // An empty language also falls back to English.
  SendText(host.P(), kMsgTagOpenManualPdf, "");
  EXPECT_EQ(shell.Requests().back().target, first.string());
}

} // namespace
} // namespace cv9::test
