// Page messages from a page that misbehaves: random and mutated payloads on every tag the page
// sends, and random texts in front of the framework's decoder. Bounded (a fixed seed and count),
// so it runs in every build; nothing may crash, throw or hang, and the plug-in keeps answering.
#include <gtest/gtest.h>

#include <random>

#include "framework/base/Base64.h"
#include "platform/fake/FakeEditorPlatform.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

// Valid payloads to start the mutations from, one per tag the page sends.
const std::vector<std::pair<int, std::string>>& Seeds()
{
  static const std::vector<std::pair<int, std::string>> seeds = {
      {kMsgTagBankState, R"({"expandedTones":true,"patch":{"name":"A","path":"p"}})"},
      {kMsgTagPresetAction, R"({"operation":"loadPatch","path":"builtin:init"})"},
      {kMsgTagUIPrefs, R"({"lang":"ja","knobMode":"pickup","favoritePatches":["a"]})"},
      {kMsgTagOpenUrl, "https://example.org/"},
      {kMsgTagMidiPortSelect, R"({"direction":"in","name":"Port"})"},
      {kMsgTagForwardKeyEvent, R"({"type":"keydown","code":"KeyA","keyCode":65,"altKey":true,"repeat":false})"},
      {kMsgTagClipboardWrite, "text"},
      {kMsgTagMidiLearnRequest, R"({"op":"assign","paramIdx":20,"cc":7})"},
      {kMsgTagOpenManualPdf, "ja"},
      {kMsgTagResizeEditor, std::string("\x10\x04\0\0\x20\x03\0\0", 8)},
      {kMsgTagRequestInit, ""},
  };
  return seeds;
}

std::string Mutate(std::string s, std::mt19937& rng)
{
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
    case 0:
      s.insert(at, 1, static_cast<char>(rng() % 256));
      break;
    case 1:
      if (at < s.size())
        s.erase(at, 1 + rng() % 8);
      break;
    case 2:
      if (at < s.size())
        s[at] = "{}[]\":,0-9e.\\\xff\x00"[rng() % 15];
      break;
    case 3:
      s.insert(at, std::string(1 + rng() % 80, "[{"[rng() % 2]));
      break;
    default:
      s = s.substr(0, at);
      break;
    }
  }
  return s;
}

TEST(PageMessageFuzz, NothingBreaksTheDispatcher)
{
  PluginHost<Corvel9> host;
  platform::fake::FakeClipboard clipboard;
  platform::fake::FakeShellOpen shell;
  platform::fake::FakeKeySink keys;
  host.UsePlatform({.clipboard = &clipboard, .shell = &shell, .keys = &keys});
  host.OpenEditor();
  std::mt19937 rng(20261214);
  for (int i = 0; i < 3000; ++i) {
    const auto& [tag, seed] = Seeds()[rng() % Seeds().size()];
    std::string payload = rng() % 4 == 0 ? std::string(rng() % 64, '\0') : Mutate(seed, rng);
    if (rng() % 4 == 0)
      for (char& c : payload)
        c = static_cast<char>(rng() % 256);
    host.P().OnMessage(tag, -1, static_cast<int>(payload.size()), payload.empty() ? nullptr : payload.data());
    if (i % 3 == 0) {
      // The same bytes as a whole page message, through the filter and the framework's decoder.
      const std::string text = rng() % 2 ? payload
                                         : R"({"msg":"SAMFUI","msgTag":)" + std::to_string(tag) + R"(,"data":")" +
                                               iplug::Base64Encode(payload.data(), payload.size()) + "\"}";
      host.View().Post(text);
    }
    if (i % 200 == 0)
      host.Tick();
    host.Page().Clear();
  }
  // Still answering.
  host.P().OnMessage(kMsgTagRequestInit, -1, 0, nullptr);
  EXPECT_EQ(SamfdTags(host.Page()).front(), -1);
  int w = 0, h = 0;
  EXPECT_TRUE(host.P().ConstrainEditorResize(w = 1000, h = 1000));
}

} // namespace
} // namespace cv9::test
