// cv9-bridge driven through its protocol as a browser-side driver would: start-up and the push, a
// page message that moves a parameter, host automation reaching the page, the settings files, the
// window's correction on a scaled screen, the notices, bad lines and the exit codes.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "framework/base/Base64.h"
#include "framework/testhost/PageLog.h"
#include "framework/testhost/TestSandbox.h"
#include "tests/tools/bridge/BridgeProcess.h"

namespace cv9::test {
namespace {

using nlohmann::json;

// A page message carrying the program's own message (SAMFUI) with a text payload.
json Post(int msgTag, const std::string& text)
{
  // The inner message is serialized to text and sent as the "json" string field; its payload is
  // the Base64 of the raw text bytes.
  const std::string msg = json{{"msg", "SAMFUI"},
                               {"msgTag", msgTag},
                               {"ctrlTag", -1},
                               {"data", iplug::Base64Encode(text.data(), text.size())}}
                              .dump();
  return {{"kind", "post"}, {"json", msg}};
}

// The SAMFD message tag of a script line, or nothing.
std::optional<int> SamfdTag(const json& line)
{
  // Non-object lines, including ones that were not JSON, and lines of other kinds give nothing.
  if (!line.is_object() || line.value("kind", "") != "script")
    return std::nullopt;
  const auto entry = iplug::test::PageLog::Decode(line.value("text", ""));
  return entry.kind == "SAMFD" ? std::optional(entry.Tag()) : std::nullopt;
}

std::string ReadText(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class BridgeTest : public ::testing::Test {
protected:
  // Defaults to --manual-clock, where the bridge's time moves only on "advance" lines, which makes
  // timed steps such as the settings save exact.
  std::unique_ptr<BridgeProcess> Start(std::vector<std::string> args = {"--manual-clock"},
                                       const char* program = CV9_BRIDGE_PATH)
  {
    auto bridge = std::make_unique<BridgeProcess>(program, args, sandbox.Root() / "bridge");
    // The predicate accepts any line, so this returns the first line the bridge writes, which must
    // be the hello.
    const auto hello = bridge->WaitFor([](const json&) { return true; });
    EXPECT_TRUE(hello && (*hello)["kind"] == "hello") << "hello comes first";
    return bridge;
  }
  std::filesystem::path Settings() const { return sandbox.Root() / "bridge" / "config" / "Corvel-9"; }

  iplug::test::TestSandbox sandbox;
};

TEST_F(BridgeTest, StartUpLoadsThePageAndPushesTheState)
{
  auto bridge = Start();
  EXPECT_EQ(bridge->Lines()[0], json({{"kind", "hello"}, {"edition", "instrument"}, {"format", "app"}}));
  bridge->Send({{"kind", "ready"}});
  const auto load = bridge->WaitForKind("load");
  ASSERT_TRUE(load);
  const std::filesystem::path page = (*load)["file"].get<std::string>();
  EXPECT_EQ(page.parent_path(), Settings() / "web");
  EXPECT_TRUE(std::filesystem::is_regular_file(page));

  bridge->Send({{"kind", "loaded"}});
  std::vector<int> tags;
  std::optional<json> probe;
  // Collects SAMFD tags in the order the page is sent them, up to the first line carrying an "id"
  // (a request that waits for a "result"); the wait ends there, so tags after it are not
  // collected.
  bridge->WaitFor([&](const json& l) {
    if (auto tag = SamfdTag(l))
      tags.push_back(*tag);
    if (l.contains("id"))
      probe = l;
    return probe.has_value();
  });
  // The instrument lists the patch library (204) between the preferences and the parameter values.
  EXPECT_EQ(tags, (std::vector<int>{-1, 211, 223, 207, 204, 205, 208, 219}));
  ASSERT_TRUE(probe);
  // The result's json field holds a JSON-encoded string, and the log must contain it in that
  // encoded form.
  bridge->Send({{"kind", "result"}, {"id", (*probe)["id"]}, {"json", "\"{\\\"iw\\\":1180}\""}});
  bridge->Send({{"kind", "quit"}});
  EXPECT_EQ(bridge->Wait(), 0);
  EXPECT_NE(ReadText(sandbox.Root() / "bridge" / "tmp" / "corvel9.log").find("Viewport: \"{\\\"iw\\\":1180}\""),
            std::string::npos);
}

TEST_F(BridgeTest, ParametersBothWays)
{
  auto bridge = Start();
  bridge->Send({{"kind", "ready"}});
  bridge->Send({{"kind", "loaded"}});
  // Begin, set and end of parameter 7 from the page must become three host-edit notices in that
  // order, and a later get must read 0.25.
  bridge->Send({{"kind", "post"}, {"json", R"({"msg":"BPCFUI","paramIdx":7})"}});
  bridge->Send({{"kind", "post"}, {"json", R"({"msg":"SPVFUI","paramIdx":7,"value":0.25})"}});
  bridge->Send({{"kind", "post"}, {"json", R"({"msg":"EPCFUI","paramIdx":7})"}});
  bridge->Send({{"kind", "get"}, {"paramIdx", 7}});
  const auto value = bridge->WaitForKind("value");
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["paramIdx"], 7);
  EXPECT_DOUBLE_EQ((*value)["normalized"].get<double>(), 0.25);
  std::vector<std::string> edits;
  for (const json& l : bridge->Lines())
    if (l.value("what", "") == "host-edit")
      edits.push_back(l["edit"].get<std::string>());
  EXPECT_EQ(edits, (std::vector<std::string>{"begin", "value", "end"}));

  // Automation from the host reaches the page on a later tick.
  bridge->Send({{"kind", "automate"}, {"paramIdx", 0}, {"normalized", 0.9}});
  // Automation reaches the page on a clock tick, so 40 ms of manual time must pass before the
  // SPVFD script appears.
  bridge->Send({{"kind", "advance"}, {"ms", 40}});
  EXPECT_TRUE(bridge->WaitFor([](const json& l) { return l.value("text", "") == "SPVFD(0, 0.900000)"; }));
  bridge->Send({{"kind", "get"}, {"paramIdx", 0}});
  const auto automated =
      bridge->WaitFor([](const json& l) { return l.value("kind", "") == "value" && l["paramIdx"] == 0; });
  ASSERT_TRUE(automated);
  EXPECT_DOUBLE_EQ((*automated)["normalized"].get<double>(), 0.9);
}

TEST_F(BridgeTest, SettingsFilesLandInTheSettingsFolder)
{
  auto bridge = Start();
  bridge->Send({{"kind", "ready"}});
  bridge->Send(Post(205, R"({"lang":"ja","knobMode":"jump"})"));
  bridge->Send({{"kind", "resize"}, {"width", 1300}, {"height", 900}});
  bridge->Send({{"kind", "advance"}, {"ms", 380}});
  // An editor request serves as a barrier: its answer shows the earlier lines have been handled,
  // so the files can be checked then.
  bridge->Send({{"kind", "editor"}});
  ASSERT_TRUE(bridge->WaitForKind("editor"));
  EXPECT_EQ(ReadText(Settings() / "preferences.json"), "{\n  \"knobMode\": \"jump\",\n  \"lang\": \"ja\"\n}\n");
  // 380 ms after the resize the window state is not yet written; 20 ms more, 400 in all, writes
  // it.
  EXPECT_FALSE(std::filesystem::exists(Settings() / "window-state.json")) << "380 ms after the resize";
  bridge->Send({{"kind", "advance"}, {"ms", 20}});
  bridge->Send({{"kind", "editor"}});
  ASSERT_TRUE(bridge->WaitForKind("editor"));
  EXPECT_EQ(ReadText(Settings() / "window-state.json"), "{\n  \"editorHeight\": 900,\n  \"editorWidth\": 1300\n}\n");
}

TEST_F(BridgeTest, AScaledWindowIsCorrectedOnce)
{
  // With --scale 1.5 the client size is the editor size times the scale: 1180 × 1.5 = 1770 wide,
  // and 1140 high means an editor 760 high.
  auto bridge = Start({"--manual-clock", "--scale", "1.5"});
  bridge->Send({{"kind", "advance"}, {"ms", 60}});
  bridge->Send({{"kind", "editor"}});
  const auto editor = bridge->WaitForKind("editor");
  ASSERT_TRUE(editor);
  EXPECT_EQ((*editor)["clientWidth"], 1770);
  EXPECT_EQ((*editor)["clientHeight"], 1140);
  EXPECT_EQ((*editor)["editorWidth"], 1180);
  EXPECT_EQ((*editor)["scale"], 1.5);
}

TEST_F(BridgeTest, FacilitiesBecomeNoticesAndBadLinesErrors)
{
  auto bridge = Start();
  bridge->Send({{"kind", "ready"}});
  // The page has loaded: only a loaded page is sent scripts, the clipboard's answer among them.
  bridge->Send({{"kind", "loaded"}});
  // This clipboard text must come back to the page as a SAMFD script with tag 217 carrying it,
  // checked below.
  bridge->Send({{"kind", "clipboard"}, {"text", "日本"}});
  bridge->Send(Post(216, ""));
  bridge->Send(Post(215, "copied"));
  bridge->Send(Post(206, "https://example.org/a b"));
  bridge->Send(Post(212, R"({"type":"keydown","code":"KeyZ","ctrlKey":true})"));
  // Seven malformed lines; each must give exactly one error line, counted below, and none may stop
  // the bridge.
  for (const char* bad : {"not json", "[1]", R"({"kind":"nope"})", R"({"kind":"get"})", R"({"kind":"post"})",
                          R"({"kind":"midi","bytes":[300]})", R"({"no":"kind"})"})
    bridge->SendRaw(bad);
  // An answer to this get shows the bridge handled every bad line and went on.
  bridge->Send({{"kind", "get"}, {"paramIdx", 1}});
  ASSERT_TRUE(bridge->WaitForKind("value")) << "the bridge goes on";
  const auto& lines = bridge->Lines();
  // has() matches a line holding every key of partial with an equal value; other keys in the line
  // are ignored.
  const auto has = [&](const json& partial) {
    return std::any_of(lines.begin(), lines.end(), [&](const json& l) {
      return std::all_of(partial.items().begin(), partial.items().end(),
                         [&](const auto& kv) { return l.contains(kv.key()) && l[kv.key()] == kv.value(); });
    });
  };
  EXPECT_TRUE(has({{"what", "clipboard-write"}, {"text", "copied"}}));
  EXPECT_TRUE(has({{"what", "open"}, {"target", "https://example.org/a b"}}));
  EXPECT_TRUE(has({{"what", "key"}, {"vk", 90}, {"message", 256}}));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const json& l) {
    const auto entry = iplug::test::PageLog::Decode(l.value("text", ""));
    return entry.kind == "SAMFD" && entry.Tag() == 217 && entry.PayloadText() == "日本";
  }));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const json& l) { return l.value("kind", "") == "error"; }), 7);
  // Closing standard input, with no quit, must also end the bridge with exit code 0.
  bridge->CloseInput();
  EXPECT_EQ(bridge->Wait(), 0) << "the end of the input ends the bridge";
}

// Bounded: a fixed seed and count. Every line gets an answer or an effect, and the bridge goes on.
TEST_F(BridgeTest, RandomLinesNeverStopIt)
{
  auto bridge = Start();
  bridge->Send({{"kind", "ready"}});
  // The fixed seed 7 makes the 400 mutated lines the same on every run.
  std::mt19937 rng(7);
  constexpr std::string_view kNoise = "{}[]\":,0-9\xff \n";
  const std::vector<std::string> seeds = {
      R"({"kind":"get","paramIdx":3})",
      R"({"kind":"automate","paramIdx":2,"normalized":0.5})",
      R"({"kind":"midi","bytes":[144,60,100]})",
      R"({"kind":"resize","width":1300,"height":900})",
      R"({"kind":"post","json":"{\"msg\":\"SPVFUI\",\"paramIdx\":1,\"value\":0.5}"})",
      R"({"kind":"result","id":1,"json":null})",
      R"({"kind":"advance","ms":20})"};
  for (int i = 0; i < 400; ++i) {
    std::string line = seeds[rng() % seeds.size()];
    for (int e = 0; e < 3; ++e) {
      // at ranges over 0 to size, so an insertion may go at the end, while an erase there is
      // skipped. Byte 0xff among the noise makes the text invalid UTF-8.
      const std::size_t at = rng() % (line.size() + 1);
      if (rng() % 2)
        line.insert(at, 1, kNoise[rng() % kNoise.size()]);
      else if (at < line.size())
        line.erase(at, 1);
    }
    bridge->SendRaw(line);
  }
  // The seed get asks for parameter 3, so matching paramIdx 5 picks this answer out from theirs.
  bridge->Send({{"kind", "get"}, {"paramIdx", 5}});
  ASSERT_TRUE(bridge->WaitFor([](const json& l) { return l.value("kind", "") == "value" && l["paramIdx"] == 5; }));
  bridge->Send({{"kind", "quit"}});
  EXPECT_EQ(bridge->Wait(), 0);
}

TEST_F(BridgeTest, BadOptionsExitWithTwo)
{
  // Each bad option set must make the bridge exit with 2 before writing anything, not even the
  // hello.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {"--scale"}, {"--scale", "x"}, {"--scale", "0"}, {"--scale", "1.5x"}}) {
    // Every run uses the sandbox folder "bad"; each BridgeProcess is destroyed before the next one
    // starts.
    BridgeProcess bridge(CV9_BRIDGE_PATH, args, sandbox.Root() / "bad");
    EXPECT_EQ(bridge.Wait(), 2) << args[0];
    EXPECT_TRUE(bridge.Lines().empty());
  }
}

TEST_F(BridgeTest, TheEffectOnlyBridge)
{
  // The effect-only program's hello names the "fx" edition, and its page's 211 script carries "fx"
  // as its payload.
  auto bridge = Start({"--manual-clock"}, CV9_BRIDGE_FX_PATH);
  EXPECT_EQ(bridge->Lines()[0]["edition"], "fx");
  bridge->Send({{"kind", "ready"}});
  bridge->Send({{"kind", "loaded"}});
  const auto variant = bridge->WaitFor([](const json& l) { return SamfdTag(l) == 211; });
  ASSERT_TRUE(variant);
  EXPECT_EQ(iplug::test::PageLog::Decode((*variant)["text"]).PayloadText(), "fx");
}

} // namespace
} // namespace cv9::test
