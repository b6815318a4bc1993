// The initial state push of the instrument: its exact order (with the steps other subsystems fill),
// the parameter values record by record, its log lines, and the viewport probe.
#include <gtest/gtest.h>

#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using nlohmann::json;

// Fills the push steps that the patch library owns.
class LibraryCorvel9 : public Corvel9 {
public:
  explicit LibraryCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}
  // Left null by default. SendBrowserState then sends nothing until a test assigns an object.
  json browserState;

protected:
  // Stands in for the library push with an object holding an empty "patches" array, tagged
  // kMsgTagPresetLibrary.
  void SendPresetLibrary() override { SendJsonToUI(kMsgTagPresetLibrary, json{{"patches", json::array()}}); }
  void SendBrowserState() override
  {
    // A non-object skips the reply entirely. An object reaches the page as
    // kMsgTagPresetActionResult with operation "browserState", status "ok" and the object as
    // "state".
    if (browserState.is_object())
      SendBrowserStateReply(browserState);
  }
};

// Clears the page, requests the initial push with no payload, and reduces each page entry to a
// number. "SAMFD" entries give their tag, entries with an empty kind (the probe script) give 1000,
// and any other kind gives -2, so an unexpected entry shows up in the comparison.
template <class Host>
std::vector<int> PushTags(Host& host)
{
  host.Page().Clear();
  host.P().OnMessage(kMsgTagRequestInit, -1, 0, nullptr);
  std::vector<int> tags;
  for (const auto& e : host.Page().Entries())
    tags.push_back(e.kind == "SAMFD" ? e.Tag() : e.kind.empty() ? 1000 : -2);
  return tags;
}

// A fresh instrument has no bank state and no browser state. The push therefore has no restore and
// no preset action result, and the log says the restore was skipped.
TEST(InitialPush, OrderOfAFreshInstrument)
{
  PluginHost<Corvel9> host;
  host.OpenEditor();
  const std::vector<int> expected = {-1,
                                     kMsgTagPluginVariant,
                                     kMsgTagPluginVersion,
                                     kMsgTagParamRealValue,
                                     kMsgTagPresetLibrary,
                                     kMsgTagUIPrefs,
                                     kMsgTagMidiPortList,
                                     kMsgTagMidiLearnState,
                                     1000 /* the viewport probe */};
  EXPECT_EQ(PushTags(host), expected);
  const auto& page = host.Page();
  EXPECT_EQ(page.Messages(kMsgTagPluginVariant)[0].PayloadText(), "synth");
  EXPECT_EQ(page.Messages(kMsgTagPluginVersion)[0].PayloadText(), "1.0.23");
  // The -1 entry is the parameter snapshot, identified by its "params" id.
  EXPECT_EQ(page.Messages(-1)[0].json["id"], "params");
  // With no MIDI ports, the list still carries both arrays and empty selections.
  EXPECT_EQ(page.Messages(kMsgTagMidiPortList)[0].json,
            json({{"inputs", json::array()}, {"outputs", json::array()}, {"selectedIn", ""}, {"selectedOut", ""}}));
  // rfind at position 0 returning 0 means the last entry's script starts with this prefix.
  EXPECT_EQ(page.Entries().back().script.rfind("JSON.stringify({iw: window.innerWidth,ih: window.innerHeight,", 0), 0u);
  EXPECT_TRUE(host.Logged("OnMessage[RequestInit]: re-sending initial state to UI"));
  EXPECT_TRUE(host.Logged("BankStateRestore skipped (empty)"));
  // "(null)" is logged when the view gives no result for the probe.
  EXPECT_TRUE(host.Logged("Viewport: (null)"));
}

TEST(InitialPush, OrderWithEverythingToSend)
{
  PluginHost<LibraryCorvel9> host;
  host.OpenEditor();
  host.P().browserState = {{"scope", "all"}, {"snapshots", json::array()}};
  const std::string bank = R"({"patch":{"name":"Pad","path":"p"}})";
  host.P().OnMessage(kMsgTagBankState, -1, static_cast<int>(bank.size()), bank.data());
  // The bank restore follows the parameter values and precedes the library. The browser-state
  // reply comes after UIPrefs and before the MIDI messages.
  const std::vector<int> expected = {-1,
                                     kMsgTagPluginVariant,
                                     kMsgTagPluginVersion,
                                     kMsgTagParamRealValue,
                                     kMsgTagBankStateRestore,
                                     kMsgTagPresetLibrary,
                                     kMsgTagUIPrefs,
                                     kMsgTagPresetActionResult,
                                     kMsgTagMidiPortList,
                                     kMsgTagMidiLearnState,
                                     1000};
  EXPECT_EQ(PushTags(host), expected);
  // The bank JSON goes back to the page exactly as it was received.
  EXPECT_EQ(host.Page().Messages(kMsgTagBankStateRestore)[0].PayloadText(), bank);
  EXPECT_EQ(host.Page().Messages(kMsgTagPresetActionResult)[0].json,
            json({{"operation", "browserState"}, {"status", "ok"}, {"state", host.P().browserState}}));
  EXPECT_TRUE(host.Logged("BankStateRestore sent: " + std::to_string(bank.size()) + " bytes"));
}

TEST(InitialPush, ParameterValuesArePlainValuesInIndexOrder)
{
  PluginHost<Corvel9> host;
  host.OpenEditor();
  // Set values at the first, an inner and the last index, so index order and the ends of the range
  // are both checked.
  host.SetPlain(0, -6.5);
  host.SetPlain(115, 2.0);
  host.SetPlain(377, 64.0);
  PushTags(host);
  const auto values = host.Page().Messages(kMsgTagParamRealValue);
  ASSERT_EQ(values.size(), 1u);
  // 4536 bytes for 378 records gives 12 bytes per record, all in one message.
  EXPECT_EQ(values[0].payload.size(), 4536u);
  const auto records = iplug::test::PageLog::DecodeIndexValueRecords(values[0].payload);
  ASSERT_EQ(records.size(), 378u);
  for (int i = 0; i < 378; ++i) {
    EXPECT_EQ(records[i].first, i);
    // Each record carries its own index and the parameter's Value(). The -6.5 and 64.0 checks
    // below show these are the plain values set above.
    EXPECT_EQ(records[i].second, host.P().GetParam(i)->Value()) << i;
  }
  EXPECT_EQ(records[0].second, -6.5);
  EXPECT_EQ(records[377].second, 64.0);

  // The same record the page gets one at a time after a change on the page.
  host.Page().Clear();
  // A change made on the page gets a single reply carrying one record of the same form as the
  // push.
  host.View().SetParam(7, 0.25);
  const auto single = host.Page().Messages(kMsgTagParamRealValue);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(iplug::test::PageLog::DecodeIndexValueRecords(single[0].payload)[0],
            std::make_pair(7, host.P().GetParam(7)->Value()));
}

TEST(InitialPush, ASecondPushSendsTheSamePicture)
{
  PluginHost<Corvel9> host;
  host.OpenEditor();
  // A bank state is stored first so that both pushes also carry the restore message.
  const std::string bank = R"({"expandedTones":false})";
  host.P().OnMessage(kMsgTagBankState, -1, static_cast<int>(bank.size()), bank.data());
  PushTags(host);
  const auto first = host.Page().Entries();
  PushTags(host);
  const auto second = host.Page().Entries();
  ASSERT_EQ(first.size(), second.size());
  // Scripts are compared entry by entry. A push that changed any state would make the second
  // picture differ from the first.
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].script, second[i].script) << i;
}

TEST(InitialPush, PreferencesAndTheirLogLines)
{
  PluginHost<Corvel9> host;
  host.OpenEditor();
  PushTags(host);
  EXPECT_TRUE(host.LoggedPrefix("UIPrefs sent: "));
  // An empty UIPrefs message clears the stored preferences. The next push then leaves out
  // kMsgTagUIPrefs, and the log notes that no preferences file exists.
  host.P().OnMessage(kMsgTagUIPrefs, -1, 0, nullptr);
  EXPECT_EQ(PushTags(host), (std::vector<int>{-1, kMsgTagPluginVariant, kMsgTagPluginVersion, kMsgTagParamRealValue,
                                              kMsgTagPresetLibrary, kMsgTagMidiPortList, kMsgTagMidiLearnState, 1000}));
  EXPECT_TRUE(host.Logged("UIPrefs: no preferences file yet"));
}

TEST(InitialPush, TheViewportProbesResultIsLogged)
{
  PluginHost<Corvel9> host;
  // Answers only scripts that start with "JSON.stringify(", such as the viewport probe, and
  // returns the JSON string literal a page would give. Every other script gets no result.
  host.View().SetResultProvider([](const std::string& script) -> std::optional<std::string> {
    if (script.rfind("JSON.stringify(", 0) == 0)
      return R"("{\"iw\":1180,\"ih\":760}")";
    return std::nullopt;
  });
  // Opening the editor alone runs the probe after the content loads. The result is logged as
  // received, quotes and escapes included.
  host.OpenEditor();
  EXPECT_TRUE(host.Logged("OnWebContentLoaded"));
  EXPECT_TRUE(host.Logged(R"(Viewport: "{\"iw\":1180,\"ih\":760}")"));
}

} // namespace
} // namespace cv9::test
