// Plug-in messages to the page: the exact script of each kind, the parameter description that
// opens a page load, the script length limit, and the C locale.
#include <string>

#include <gtest/gtest.h>

#include "framework/testhost/HeadlessHost.h"
#include "tests/support/GermanLocale.h"
#include "tests/framework/testhost/TestPlug.h"
#include "tests/framework/web/LogCapture.h"

namespace iplug::test {
namespace {

using Host = HeadlessHost<TestPlugVST3>;

TEST(PluginToPage, EachKindAsOneScript)
{
  Host host;
  host.OpenEditor();
  auto& plug = host.GetPlug();
  // Opening the editor may already have sent scripts; clearing here makes the entries match the
  // expected list index for index.
  host.Page().Clear();

  const std::uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF};
  IMidiMsg msg;
  // The status byte is written in decimal in the MIDI script: 0xB2 = 178, as in "SMMFD(178, 1,
  // 127)".
  msg.mStatus = 0xB2;
  msg.mData1 = 1;
  msg.mData2 = 127;
  // Cutoff goes out with parameter index 2 and its normalized value 0.5, printed with six
  // decimals.
  plug.SendParameterValueFromDelegate(kCutoff, 10010.0, false); // plain: converted to normalized
  plug.SendParameterValueFromDelegate(kMode, 0.5, true);
  plug.SendParameterValueFromDelegate(kNumTestParams, 0.5, true); // no such parameter: nothing
  plug.SendControlValueFromDelegate(3, 0.125);
  // Four bytes are passed, yet the script carries 9 and quoted encoded text; the five bytes of
  // "synth" also give 9, and a null payload of size 0 gives 0 and ''.
  plug.SendControlMsgFromDelegate(4, 9, 4, bytes);
  plug.SendArbitraryMsgFromDelegate(211, 5, "synth");
  plug.SendArbitraryMsgFromDelegate(217, 0, nullptr);
  plug.SendMidiMsgFromDelegate(msg);

  const std::vector<std::string> scripts = {
      "SPVFD(2, 0.500000)",        "SPVFD(1, 0.500000)", "SCVFD(3, 0.125000)", "SCMFD(4, 9, 9, '3q2+7w==')",
      "SAMFD(211, 9, 'c3ludGg=')", "SAMFD(217, 0, '')",  "SMMFD(178, 1, 127)",
  };
  const auto& entries = host.Page().Entries();
  // Asserting the count first keeps the loop from indexing past the recorded entries.
  ASSERT_EQ(entries.size(), scripts.size());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    EXPECT_EQ(entries[i].script, scripts[i]);
    // Streaming the script names which entry the page rejected.
    EXPECT_TRUE(entries[i].ok) << scripts[i];
  }
  // Entry 4 is the first arbitrary message; PayloadText turns its encoded text back into the five
  // bytes sent.
  EXPECT_EQ(entries[4].PayloadText(), "synth");
}

TEST(PluginToPage, PageLoadSendsTheParameterDescriptionThenOpensTheUI)
{
  Host host;
  host.OpenEditor(false);
  // Clearing the plug-in's recorded calls leaves only what the page load causes.
  host.GetPlug().ClearCalls();
  host.View().PageLoaded();

  const auto msgs = host.Page().Messages(-1);
  // One message: the load sends the description once and nothing else reaches the page.
  ASSERT_EQ(msgs.size(), 1u);
  const nlohmann::json& j = msgs[0].json;
  ASSERT_TRUE(j.is_object()) << msgs[0].PayloadText();
  EXPECT_EQ(j["id"], "params");
  // One description per parameter; the same constant serves as a nonexistent index in the first
  // test.
  ASSERT_EQ(j["params"].size(), static_cast<std::size_t>(kNumTestParams));
  EXPECT_EQ(j["params"][1]["name"], "Mode");
  EXPECT_EQ(j["params"][1]["type"], "enum");
  EXPECT_EQ(j["params"][2]["id"], 2);
  EXPECT_DOUBLE_EQ(j["params"][2]["max"].get<double>(), 20000.0);
  EXPECT_DOUBLE_EQ(j["params"][3]["default"].get<double>(), 0.0);
  // After the description, opening the UI is the only call the plug-in sees.
  EXPECT_EQ(host.GetPlug().Calls(), std::vector<std::string>{"OnUIOpen"});
}

TEST(PluginToPage, OverlongScriptsAreSentWholeAndLoggedOncePerKind)
{
  LogCapture log;
  Host host;
  host.OpenEditor();
  auto& plug = host.GetPlug();
  // Set after the editor opened and before Clear, so only the four sends below are measured
  // against 40 characters.
  plug.SetMaxJSStringLength(40);
  host.Page().Clear();

  const std::string big(300, 'x');
  // The same overlong kind twice: both go out whole, but the log warns once for that kind.
  plug.SendArbitraryMsgFromDelegate(204, static_cast<int>(big.size()), big.data());
  plug.SendArbitraryMsgFromDelegate(204, static_cast<int>(big.size()), big.data());
  plug.SendControlMsgFromDelegate(1, 2, static_cast<int>(big.size()), big.data());
  plug.SendParameterValueFromDelegate(kLevel, 0.5, true); // short: within the limit

  const auto& entries = host.Page().Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].PayloadText(), big);
  EXPECT_EQ(entries[1].PayloadText(), big);
  EXPECT_EQ(entries[2].PayloadText(), big);
  // Two overlong kinds give two warnings, each naming the limit, so "maxJSStringLength=40" is
  // counted 2 times.
  EXPECT_EQ(log.CountContaining("SAMFD script of"), 1);
  EXPECT_EQ(log.CountContaining("SCMFD script of"), 1);
  EXPECT_EQ(log.CountContaining("SPVFD"), 0);
  EXPECT_EQ(log.CountContaining("maxJSStringLength=40"), 2);
}

TEST(PluginToPage, NothingIsSentWithoutAPage)
{
  Host host;
  // Both sends come before any editor exists, and neither reaches the page.
  host.GetPlug().SendArbitraryMsgFromDelegate(204, 5, "hello");
  host.GetPlug().SendParamDescriptionsFromDelegate();
  // An editor opened without a page load and then closed still leaves no page to write to.
  host.OpenEditor(false);
  host.CloseEditor();
  host.GetPlug().SendControlValueFromDelegate(0, 1.0);
  EXPECT_TRUE(host.Page().Entries().empty());
}

// A page that is still loading has not defined its receivers: a script would throw in it.
TEST(PluginToPage, NothingIsSentUntilThePageHasLoaded)
{
  Host host;
  host.OpenEditor(false);
  auto& plug = host.GetPlug();
  const auto sendEachKind = [&plug] {
    plug.SendParameterValueFromDelegate(kMode, 0.5, true);
    plug.SendControlValueFromDelegate(3, 0.125);
    plug.SendArbitraryMsgFromDelegate(211, 5, "synth");
  };
  // Before PageLoaded the page has no receivers, so none of the three sends reaches it.
  sendEachKind();
  EXPECT_TRUE(host.Page().Entries().empty());

  host.View().PageLoaded();
  // The load itself sends the parameter description; clearing it lets the count be exactly the
  // three sends.
  host.Page().Clear();
  sendEachKind();
  EXPECT_EQ(host.Page().Entries().size(), 3u);

  // A new load: nothing again until it has finished.
  plug.LoadHTML("<p></p>");
  host.Page().Clear();
  sendEachKind();
  EXPECT_TRUE(host.Page().Entries().empty());
  host.View().PageLoaded();
  sendEachKind();
  // Nothing is cleared after the second load, so its own messages may sit beside the three
  // scripts; only a lower bound is checked.
  EXPECT_GE(host.Page().Entries().size(), 3u);
}

TEST(PluginToPage, ScriptCompletionsGetTheScriptedResult)
{
  Host host;
  host.OpenEditor();
  // Only "probe()" gets an answer, a JSON string literal; any other script gets no result.
  host.View().SetResultProvider([](const std::string& script) -> std::optional<std::string> {
    if (script == "probe()")
      return std::string("\"{\\\"iw\\\":400}\"");
    return std::nullopt;
  });
  std::vector<std::string> results;
  // A null result is kept as "(null)" so it can be compared as a string.
  auto keep = [&results](const char* r) { results.push_back(r ? r : "(null)"); };
  host.GetPlug().EvaluateJavaScript("probe()", keep);
  host.GetPlug().EvaluateJavaScript("other()", keep);
  // Results arrive in call order, and the unanswered script still completes, with null.
  EXPECT_EQ(results, (std::vector<std::string>{"\"{\\\"iw\\\":400}\"", "(null)"}));
}

TEST(PluginToPage, GermanProcessLocaleStillWritesAPoint)
{
  Host host;
  host.OpenEditor();
  host.Page().Clear();
  // The process locale is switched for the rest of the test; the sends below must still write a
  // decimal point, not a comma.
  cv9::testing::GermanLocale german;
  CV9_REQUIRE_GERMAN_LOCALE(german);
  host.GetPlug().SendParameterValueFromDelegate(kLevel, 0.5, true);
  host.GetPlug().SendControlValueFromDelegate(5, 0.12);
  ASSERT_EQ(host.Page().Entries().size(), 2u);
  // kLevel is parameter index 0; 0.5 stays "0.500000" under the German locale.
  EXPECT_EQ(host.Page().Entries()[0].script, "SPVFD(0, 0.500000)");
  EXPECT_EQ(host.Page().Entries()[1].script, "SCVFD(5, 0.120000)");
}

} // namespace
} // namespace iplug::test
