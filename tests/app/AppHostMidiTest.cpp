// The program's MIDI inputs and output on a fake MIDI system: stored choices, merged inputs,
// fallbacks to "off" and the port numbers.
#include <gtest/gtest.h>

#include "app/MidiInputNames.h"
#include "platform/Clock.h"
#include "tests/app/AppTestRig.h"
#include "tests/framework/web/LogCapture.h"

namespace cv9::test {
namespace {

using iplug::IPlugAPPHost;
using iplug::test::LogCapture;
using Names = std::vector<std::string>;

TEST(MidiInputNames, SplitAndJoin)
{
  struct Case {
    const char* text;
    Names names;
  };
  // Only tabs separate names, so spaces stay inside a name, and empty pieces are dropped.
  const Case cases[] = {{"", {}}, {"off", {}}, {"a\tb", {"a", "b"}}, {"a\t\tb", {"a", "b"}}, {"\ta b\t", {"a b"}}};
  for (const Case& c : cases)
    EXPECT_EQ(SplitMidiInputNames(c.text), c.names) << c.text;
  // An empty list is written as "off", and reading "off" gives an empty list.
  EXPECT_EQ(JoinMidiInputNames({}), "off");
  EXPECT_EQ(JoinMidiInputNames({"a"}), "a");
  EXPECT_EQ(JoinMidiInputNames({"a", "b c"}), "a\tb c");
}

TEST(AppHostMidi, StoredInputsOpenMergedAndAMissingOneIsSkipped)
{
  AppRig rig;
  rig.midi.inputs = {"Keys:out", "Pads:out"};
  LogCapture log;
  // The stored choice names one present and one absent port, so one of two opens.
  rig.Start("Keys:out\tGone:out");
  EXPECT_EQ(rig.MergedNames(), Names{"Keys:out"});
  EXPECT_EQ(log.CountContaining("SelectMIDIInputs: 'Gone:out' not found (skipped)"), 1);
  EXPECT_EQ(log.CountContaining("SelectMIDIInputs: opened 'Keys:out' (port 0)"), 1);
  EXPECT_EQ(log.CountContaining("SelectMIDIInputs: 1/2 ports open"), 1);
  // The stored text keeps the absent name, not just the ports that opened.
  EXPECT_EQ(rig.host->mState.mMidiInDev, "Keys:out\tGone:out") << "the choice is kept for when it comes back";

  // The opened input keeps SysEx and active sensing but ignores timing messages.
  const auto open = rig.midi.OpenInputsOn("Keys:out");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->client, "RtMidi Input Client");
  EXPECT_EQ(open[0]->ourPortName, "RtMidi Input");
  EXPECT_FALSE(open[0]->ignoreSysEx);
  EXPECT_TRUE(open[0]->ignoreTiming);
  EXPECT_FALSE(open[0]->ignoreSensing);

  // What a merged input receives reaches the plug-in's next block.
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  rig.midi.Deliver("Keys:out", {0x90, 64, 90});
  // Cleared so that only the calls of the next block are compared.
  rig.plug->ClearCalls();
  rig.audio.Run(64);
  EXPECT_EQ(rig.plug->Calls(), (Names{"Midi(0,90,64,90)", "ProcessBlock(64)"}));
}

// A keyboard unplugged and plugged back plays again without Apply: the timer's check, at most once a
// second of the steady clock, closes an input whose connection is gone and opens a chosen one that
// is present again (here also one that was missing at the start).
TEST(AppHostMidi, AKeyboardThatGoesAndComesBackPlaysAgainWithoutApply)
{
  AppRig rig;
  rig.midi.inputs = {"Keys:out", "Pads:out"};
  rig.Start("Keys:out\tLater:out");
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  LogCapture log;
  // Each tick first sets the fake steady clock, so the once-a-second check sees the given time.
  const auto tickAt = [&](std::int64_t ms) {
    cv9::platform::test::SetSteadyMs(ms);
    rig.host->OnTimerTick();
  };
  const auto plays = [&](const std::string& port) {
    rig.midi.Deliver(port, {0x90, 64, 90});
    rig.plug->ClearCalls();
    rig.audio.Run(64);
    return rig.plug->Calls() == Names{"Midi(0,90,64,90)", "ProcessBlock(64)"};
  };
  // The first check, at 50000 ms, opens both chosen inputs that are present.
  tickAt(50'000);
  ASSERT_TRUE(plays("Keys:out"));

  // Unplugged and plugged back between two checks: silent until the next one.
  rig.midi.Unplug("Keys:out");
  rig.midi.inputs.push_back("Keys:out");
  rig.midi.inputs.push_back("Later:out");
  // 999 ms after the last check no check runs, so neither input plays yet.
  tickAt(50'999);
  EXPECT_FALSE(plays("Keys:out"));
  EXPECT_FALSE(plays("Later:out"));
  // Exactly one second after it the check runs: Keys:out is closed and opened again, and
  // Later:out, missing at the start, opens.
  tickAt(51'000);
  EXPECT_TRUE(plays("Keys:out"));
  EXPECT_TRUE(plays("Later:out"));
  EXPECT_EQ(log.CountContaining("MIDI: input 'Keys:out' went away; it opens again when it comes back"), 1);
  EXPECT_EQ(log.CountContaining("MIDI: input 'Later:out' is back, opened again"), 1);
  EXPECT_EQ(rig.host->mState.mMidiInDev, "Keys:out\tLater:out");

  // Away for a while: looked for every second without a line in the log, and it plays once back.
  rig.midi.Unplug("Keys:out");
  tickAt(52'000);
  // An empty needle counts every captured line.
  const int lines = log.CountContaining("");
  tickAt(53'000);
  tickAt(54'000);
  // While the input stays away, further checks add no log lines.
  EXPECT_EQ(log.CountContaining(""), lines);
  rig.midi.inputs.push_back("Keys:out");
  tickAt(55'000);
  EXPECT_TRUE(plays("Keys:out"));
  // The input opened again goes to the end of the merged list.
  EXPECT_EQ(rig.MergedNames(), (Names{"Later:out", "Keys:out"}));

  // Chosen again (a tick in Preferences) after it was away and back: opened afresh at once.
  rig.midi.Unplug("Keys:out");
  rig.midi.inputs.push_back("Keys:out");
  Names open;
  // Choosing it again opens it at once, without waiting for a tick; the clock is not advanced.
  rig.host->SelectMIDIInputs({"Later:out", "Keys:out"}, open);
  EXPECT_EQ(open, (Names{"Later:out", "Keys:out"}));
  EXPECT_TRUE(plays("Keys:out"));
  // The fake clock is process-wide, so the real one is restored for later tests.
  cv9::platform::test::UseRealSteadyClock();
}

TEST(AppHostMidi, AllInputsMerged)
{
  struct Case {
    const char* what;
    Names ports;
    std::set<std::string> busy;
    bool result;
    const char* stored;
    Names merged;
  };
  const Case cases[] = {
      {"no ports at all keeps the choice", {}, {}, true, kAllMidiInputs, {}},
      {"every port opens", {"A", "B"}, {}, true, kAllMidiInputs, {"A", "B"}},
      {"some ports open", {"A", "B"}, {"A"}, true, kAllMidiInputs, {"B"}},
      {"no port opens falls back to off", {"A", "B"}, {"A", "B"}, false, "off", {}},
      {"a virtual input is never opened", {"virtual input", "A"}, {}, true, kAllMidiInputs, {"A"}},
  };
  for (const Case& c : cases) {
    AppRig rig;
    rig.midi.inputs = c.ports;
    rig.midi.busyPorts = c.busy;
    rig.Start("off");
    const int writes = rig.settings.writes;
    // Storing the choice first makes a fallback to "off" visible in the state.
    rig.host->mState.mMidiInDev = kAllMidiInputs;
    EXPECT_EQ(rig.host->SelectMIDIDevice(IPlugAPPHost::kInput, kAllMidiInputs), c.result) << c.what;
    EXPECT_EQ(rig.host->mState.mMidiInDev, c.stored) << c.what;
    // Settings are written only when the choice falls back to "off".
    EXPECT_EQ(rig.settings.writes, writes + (c.result ? 0 : 1)) << c.what;
    EXPECT_EQ(rig.MergedNames(), c.merged) << c.what;
  }
}

TEST(AppHostMidi, ChangingTheChoiceClosesWhatIsNoLongerWanted)
{
  AppRig rig;
  rig.midi.inputs = {"A", "B", "C"};
  rig.Start("A\tB");
  EXPECT_EQ(rig.MergedNames(), (Names{"A", "B"}));
  LogCapture log;
  Names open;
  rig.host->SelectMIDIInputs({"B", "C"}, open);
  // B stays open, A is closed and C is opened.
  EXPECT_EQ(open, (Names{"B", "C"}));
  EXPECT_EQ(rig.MergedNames(), (Names{"B", "C"}));
  EXPECT_EQ(log.CountContaining("SelectMIDIInputs: closed 'A'"), 1);
  EXPECT_EQ(log.CountContaining("opened 'B'"), 0) << "an open port is not opened again";
  // The count is the primary input plus one object each for A, B and C; B is not created again.
  EXPECT_EQ(rig.midi.inputsCreated, 1 + 3) << "the primary input and one object per opened port";

  EXPECT_TRUE(rig.host->SelectMIDIDevice(IPlugAPPHost::kInput, "off"));
  EXPECT_TRUE(rig.MergedNames().empty());
  EXPECT_EQ(log.CountContaining("CloseMergedMIDIInputs: closed 2 merged inputs"), 1);
  // "off" is port 0.
  EXPECT_EQ(log.CountContaining("SelectMIDIDevice[in]: name='off' -> port=0"), 1);
  EXPECT_TRUE(rig.midi.OpenInputsOn("B").empty());
}

TEST(AppHostMidi, PortNumbers)
{
  AppRig rig;
  rig.midi.inputs = {"A", "B"};
  rig.midi.outputs = {"X"};
  rig.Start("off");
  struct Case {
    IPlugAPPHost::ERoute direction;
    const char* name;
    int port;
  };
  // "off" is 0 and named ports count from 1, so "B" is 2. Lookup is case-sensitive ("b" gives -1),
  // an empty name gives -1, and input names do not resolve as outputs.
  const Case cases[] = {{IPlugAPPHost::kInput, "off", 0}, {IPlugAPPHost::kInput, "B", 2},
                        {IPlugAPPHost::kInput, "b", -1},  {IPlugAPPHost::kInput, "", -1},
                        {IPlugAPPHost::kOutput, "X", 1},  {IPlugAPPHost::kOutput, "A", -1},
                        {IPlugAPPHost::kOutput, "off", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(rig.host->GetMIDIPortNumber(c.direction, c.name), c.port) << c.name;

  // With listing set to fail, the error is caught and logged and the lookup gives -1; "off" still
  // resolves to 0.
  rig.midi.failListing = true;
  LogCapture log;
  EXPECT_EQ(rig.host->GetMIDIPortNumber(IPlugAPPHost::kOutput, "X"), -1);
  EXPECT_EQ(log.CountContaining("GetMIDIPortNumber[out]: exception 'listing failed' while resolving 'X'"), 1);
  EXPECT_EQ(rig.host->GetMIDIPortNumber(IPlugAPPHost::kOutput, "off"), 0);
}

TEST(AppHostMidi, TheOutput)
{
  AppRig rig;
  rig.midi.outputs = {"Synth", "Busy"};
  rig.midi.busyPorts = {"Busy"};
  LogCapture log;
  rig.Start("off", "Synth");
  EXPECT_EQ(rig.host->OpenOutputName(), "Synth");
  EXPECT_EQ(log.CountContaining("SelectMIDIDevice[out]: opened 'Synth' (port 0)"), 1);

  EXPECT_TRUE(rig.host->SelectMIDIDevice(IPlugAPPHost::kOutput, "off"));
  EXPECT_EQ(rig.host->OpenOutputName(), "") << "off closes the port and opens nothing";

  const int writes = rig.settings.writes;
  rig.host->mState.mMidiOutDev = "Busy";
  // A busy port fails, falls back to "off" and saves that once.
  EXPECT_FALSE(rig.host->SelectMIDIDevice(IPlugAPPHost::kOutput, "Busy"));
  EXPECT_EQ(
      log.CountContaining("SelectMIDIDevice[out]: FAILED to open 'Busy': port busy \xE2\x80\x94 falling back to off"),
      1);
  EXPECT_EQ(rig.host->mState.mMidiOutDev, "off");
  EXPECT_EQ(rig.settings.writes, writes + 1);

  rig.host->mState.mMidiOutDev = "Gone";
  // An absent port counts as success but is stored as "off", which is one more write.
  EXPECT_TRUE(rig.host->SelectMIDIDevice(IPlugAPPHost::kOutput, "Gone"));
  EXPECT_EQ(rig.host->mState.mMidiOutDev, "off") << "a port that is not there is stored as off";
  EXPECT_EQ(rig.settings.writes, writes + 2);
}

TEST(AppHostMidi, TheDestructorClosesEveryInput)
{
  AppRig rig;
  rig.midi.inputs = {"A", "B"};
  rig.Start(kAllMidiInputs);
  // Three objects: the primary input plus one each for A and B.
  ASSERT_EQ(rig.midi.liveInputs.size(), 3u);
  rig.midi.failClose = true;
  LogCapture log;
  rig.host.reset();
  EXPECT_TRUE(rig.midi.liveInputs.empty());
  // A failing close is logged and skipped, and every input is still gone once the destructor
  // finishes.
  EXPECT_EQ(log.CountContaining("CloseMergedMIDIInputs: close 'A' FAILED (ignored)"), 1);
}

} // namespace
} // namespace cv9::test
