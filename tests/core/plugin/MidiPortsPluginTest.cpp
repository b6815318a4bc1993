// The plug-in's hardware ports on fake ports: the page's selection and its answer, the reopening
// after a state restore, and (standalone builds) "standalone-midi.json". Built for the VST3 and the
// standalone program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "midi/ports/MidiPortIo.h"
#include "platform/Clock.h"
#include "tests/core/plugin/MidiTestSupport.h"

namespace cv9::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using iplug::test::RecordingBinding;

constexpr bool kStandalone = kCorvel9API == iplug::kAPIAPP;

fs::path StandaloneFile(const iplug::test::TestSandbox& box)
{
  return box.ConfigHome() / "Corvel-9" / "standalone-midi.json";
}

void AddPorts(midi::FakeMidiSystem& system)
{
  system.AddInput("Keys 3");
  system.AddInput("Unit Out");
  system.AddOutput("Unit In");
  system.AddOutput("Synth");
}

TEST(Corvel9MidiPorts, SelectionAnswersWithThePortListAndDirtiesTheStateWhateverTheText)
{
  MidiRig rig;
  AddPorts(*rig.ports.system);
  auto& p = rig.host.P();
  const json lists = {{"inputs", {"Keys 3", "Unit Out"}}, {"outputs", {"Unit In", "Synth"}}};
  struct Case {
    std::string payload;
    std::string selectedIn, selectedOut;
    json openFailed; // null: none
    std::string logLine;
  };
  const std::vector<Case> cases = {
      {R"({"direction":"in","name":"Keys 1"})", "Keys 3", "", nullptr, "MidiPortSelect[in]: 'Keys 1' -> open=1"},
      {R"({"direction":"out","name":"Nope"})",
       "Keys 3",
       "",
       {{"direction", "out"}, {"name", "Nope"}},
       "MidiPortSelect[out]: 'Nope' -> open=0"},
      {R"({"direction":"out","name":"Unit In"})", "Keys 3", "Unit In", nullptr,
       "MidiPortSelect[out]: 'Unit In' -> open=1"},
      {"not json at all", "Keys 3", "Unit In", nullptr, ""},
      {R"({"direction":"sideways","name":"Synth"})", "Keys 3", "Unit In", nullptr, ""},
      {R"({"direction":"in","name":7})", "", "Unit In", nullptr, "MidiPortSelect[in]: '' -> open=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    rig.host.Page().Clear();
    rig.host.Binding().Clear();
    p.MidiPortSelect(c.payload);
    json expected = lists;
    expected["selectedIn"] = c.selectedIn;
    expected["selectedOut"] = c.selectedOut;
    if (!c.openFailed.is_null())
      expected["openFailed"] = c.openFailed;
    EXPECT_EQ(rig.Json(kMsgTagMidiPortList), std::vector<json>{expected});
    EXPECT_EQ(rig.host.Binding().Count(RecordingBinding::EKind::kDirty), 1);
    if (!c.logLine.empty()) {
      EXPECT_EQ(rig.host.LogMessages().back(), c.logLine);
    }
  }
}

// The JACK server went away (the pair released, its lists empty): the page's next list request
// makes the pair afresh on the server that runs now and reopens the chosen ports by name.
TEST(Corvel9MidiPorts, TheListRequestAfterTheServerWentAwayReopensTheChosenPorts)
{
  MidiRig rig;
  AddPorts(*rig.ports.system);
  auto& p = rig.host.P();
  p.Select("in", "Unit Out");
  p.Select("out", "Unit In");
  rig.host.Page().Clear();
  p.ReleaseHardwareMidiPorts();
  const json none = {{"inputs", json::array()}, {"outputs", json::array()}, {"selectedIn", ""}, {"selectedOut", ""}};
  EXPECT_EQ(rig.Json(kMsgTagMidiPortList), std::vector<json>{none});

  rig.host.Page().Clear();
  EXPECT_TRUE(p.OnMessage(kMsgTagMidiPortRefresh, -1, 0, nullptr));
  const json lists = {{"inputs", {"Keys 3", "Unit Out"}},
                      {"outputs", {"Unit In", "Synth"}},
                      {"selectedIn", "Unit Out"},
                      {"selectedOut", "Unit In"}};
  EXPECT_EQ(rig.Json(kMsgTagMidiPortList), std::vector<json>{lists});
  EXPECT_EQ(rig.ports.system->Opens("Unit Out"), 2);
  EXPECT_EQ(rig.ports.system->Opens("Unit In"), 2);
}

// The unit is unplugged and plugged back while the plug-in runs: the idle tick notices it, at most
// once a second of the steady clock, and the page hears each change with the port list.
TEST(Corvel9MidiPorts, TheIdleTickReconnectsAUnitThatCameBackOncePerSecond)
{
  MidiRig rig;
  AddPorts(*rig.ports.system);
  auto& p = rig.host.P();
  auto& system = *rig.ports.system;
  p.Select("in", "Unit Out");
  p.Select("out", "Unit In");
  const auto tickAt = [&](std::int64_t ms) {
    rig.host.Page().Clear();
    platform::test::SetSteadyMs(ms);
    p.OnIdle();
    return rig.Json(kMsgTagMidiPortList);
  };
  const auto reaches = [&] {
    system.ClearSent();
    const std::uint8_t ack[] = {0xF0, 0x41, 0x43, 0x00, 0x20, 0xF7};
    p.SendMks80Sysex(ack, 6);
    return system.Sent("Unit In").size() == 1;
  };
  EXPECT_TRUE(tickAt(10'000).empty());
  ASSERT_TRUE(reaches());

  // Unplugged and plugged back between two checks: silent until the next check, then connected.
  system.RemoveOutput("Unit In");
  system.AddOutput("Unit In");
  EXPECT_TRUE(tickAt(10'999).empty());
  EXPECT_FALSE(reaches());
  const auto lists = tickAt(11'000);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["selectedOut"], "Unit In");
  EXPECT_EQ(system.Opens("Unit In"), 2);
  EXPECT_TRUE(reaches());

  // Unplugged for a while: the page sees it closed, and open again once it is back.
  system.RemoveInput("Unit Out");
  ASSERT_EQ(tickAt(12'000).size(), 1u);
  EXPECT_FALSE(p.HardwareMidiPorts().isInOpen());
  EXPECT_TRUE(tickAt(13'000).empty());
  system.AddInput("Unit Out");
  const auto back = tickAt(14'000);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]["selectedIn"], "Unit Out");
  EXPECT_TRUE(p.HardwareMidiPorts().isInOpen());
  platform::test::UseRealSteadyClock();
}

TEST(Corvel9MidiPorts, PortNamesTravelWithTheHostStateAndAnEmptyNameCloses)
{
  std::vector<std::uint8_t> bothOpen, inOnly;
  {
    MidiRig rig;
    AddPorts(*rig.ports.system);
    rig.host.P().Select("in", "Keys 3");
    bothOpen = (rig.host.P().Select("out", "Synth"), rig.host.SaveState());
    rig.host.P().Select("out", "");
    inOnly = rig.host.SaveState();
  }
  MidiRig rig;
  AddPorts(*rig.ports.system);
  auto& io = rig.host.P().HardwareMidiPorts();
  ASSERT_GT(rig.host.LoadState(bothOpen), 0);
  EXPECT_FALSE(io.isInOpen()); // the restore waits for the next tick
  rig.host.Tick();
  EXPECT_EQ(io.inName(), "Keys 3");
  EXPECT_EQ(io.outName(), "Synth");
  EXPECT_EQ(rig.Json(kMsgTagMidiPortList).back()["selectedOut"], "Synth");

  rig.host.Page().Clear();
  ASSERT_GT(rig.host.LoadState(inOnly), 0);
  rig.host.Tick();
  EXPECT_TRUE(io.isInOpen());
  EXPECT_FALSE(io.isOutOpen());
  const auto log = rig.host.LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "MidiPortRestore: in='Keys 3' -> open=1, out='' -> open=0"), log.end());
  // The restore step answers with the port list, with no failure to report.
  const auto lists = rig.Json(kMsgTagMidiPortList);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["selectedOut"], "");
  EXPECT_FALSE(lists[0].contains("openFailed"));
}

TEST(Corvel9MidiPorts, StandaloneProgramsRememberTheirPortsInTheSettingsFolder)
{
  MidiRig rig([](const iplug::test::TestSandbox& box) {
    fs::create_directories(StandaloneFile(box).parent_path());
    std::ofstream(StandaloneFile(box)) << R"({"in":"Keys 1","out":""})";
  });
  AddPorts(*rig.ports.system);
  const fs::path file = StandaloneFile(rig.host.Sandbox());
  const auto log = rig.host.LogMessages();
  const bool pending = rig.host.P().MidiPortRestorePending();
  EXPECT_EQ(pending, kStandalone) << "plug-in builds never read the file";
  EXPECT_EQ(std::count(log.begin(), log.end(), "StandaloneMidi: restore pending in='Keys 1' out=''"),
            kStandalone ? 1 : 0);
  rig.host.Tick();
  auto& io = rig.host.P().HardwareMidiPorts();
  if (!kStandalone) {
    EXPECT_FALSE(io.isInOpen());
    return;
  }
  // Found by its base name, and saved under the name it has now.
  EXPECT_EQ(io.inName(), "Keys 3");
  auto saved = [&] { return json::parse(std::ifstream(file)); };
  EXPECT_EQ(saved(), (json{{"in", "Keys 3"}, {"out", ""}}));
  // The page's choice is saved even when the port does not open, so the next start tries it again.
  rig.host.P().Select("out", "Gone");
  EXPECT_EQ(saved(), (json{{"in", "Keys 3"}, {"out", "Gone"}}));
}

TEST(Corvel9MidiPorts, ABrokenStandaloneFileLeavesThePortsClosed)
{
  if (!kStandalone)
    GTEST_SKIP() << "standalone builds only";
  for (const char* text : {"[\"in\"]", "{\"in\":", "{\"in\":3,\"out\":null}"}) {
    MidiRig rig([text](const iplug::test::TestSandbox& box) {
      fs::create_directories(StandaloneFile(box).parent_path());
      std::ofstream(StandaloneFile(box)) << text;
    });
    EXPECT_FALSE(rig.host.P().MidiPortRestorePending()) << text;
  }
}

} // namespace
} // namespace cv9::test
