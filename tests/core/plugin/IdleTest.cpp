// The idle tick: its fixed order, the resend of every value, MKS-80 changes, controller echoes,
// patch steps, handshake replies, and the meters and performance displays.
#include <gtest/gtest.h>

#include <algorithm>

#include "params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<ProbeCorvel9>;
using iplug::test::HostMidi;

// Collects, in the order they were sent, the first double of each "SCVFD" page entry whose first
// int is the tag; entries with no int or no double are skipped, so each tick that sends the
// control adds one value.
std::vector<double> ControlValues(const iplug::test::PageLog& page, int tag)
{
  std::vector<double> out;
  for (const auto& e : page.OfKind("SCVFD"))
    if (!e.ints.empty() && e.ints[0] == tag && !e.doubles.empty())
      out.push_back(e.doubles[0]);
  return out;
}

// Every step leaves a trace: page messages for the steps of this class, a record for the steps
// later subsystems fill.
TEST(Corvel9Idle, StepsRunInTheirFixedOrder)
{
  Host host;
  ProbeCorvel9& p = host.P();
  host.OpenEditor();
  host.Tick();
  // Installed after the first tick and followed by clearing the step records, so only the traced
  // tick's steps are recorded, each with the page's entry count at that moment.
  p.pageSize = [&host] { return host.Page().Entries().size(); };
  p.steps.clear();

  // Something for every step.
  p.openIn = "In";
  // Loading the plug-in's own state makes the next tick resend every value, which is where the 378
  // messages counted below come from.
  const std::vector<std::uint8_t> state = host.SaveState();
  ASSERT_GT(host.LoadState(state), 0);
  p.PushSysExParam({kParamTune, 0.75});
  p.PushCcEcho({kParamBalance, 0.25});
  p.PushPatchStep(1);
  p.PushHandshakeReply({0x43, 1});
  // Counts below start from zero for the traced tick.
  host.Page().Clear();
  host.Tick();

  std::vector<std::string> names;
  for (const auto& s : p.steps)
    names.push_back(s.name);
  const std::vector<std::string> expected = {"PollParentWindowSize", "RestoreMidiPorts",    "PollDirectMidiIn",
                                             "HostSysExFallback",    "ApplyLearnCaptures",  "StepPatch",
                                             "SendMks80Sysex",       "RunBulkDumpExchange", "WatchEditorResize",
                                             "SaveWindowStateIfDue"};
  EXPECT_EQ(names, expected);

  // Page traffic: 378 values (resend), then the port list (restore), then the MKS-80 change (real
  // value + value), then the echo, then the six control values.
  const auto at = [&](const char* name) {
    return std::find_if(p.steps.begin(), p.steps.end(), [&](const auto& s) { return s.name == name; })->pageMessages;
  };
  // The counts are cumulative: 378 resent values, then the port list (379), then the MKS-80
  // change's real value and value plus the echo (379 + 2 + 1 = 382), then six control values
  // (388).
  EXPECT_EQ(at("PollParentWindowSize"), 0u);
  EXPECT_EQ(at("RestoreMidiPorts"), 378u);
  EXPECT_EQ(at("HostSysExFallback"), 379u);
  EXPECT_EQ(at("ApplyLearnCaptures"), 379u + 2u + 1u);
  EXPECT_EQ(at("RunBulkDumpExchange"), 382u);
  EXPECT_EQ(at("WatchEditorResize"), 382u + 6u);
  const auto& entries = host.Page().Entries();
  ASSERT_EQ(entries.size(), 388u);
  EXPECT_EQ(entries[378].Tag(), kMsgTagMidiPortList);
  EXPECT_EQ(entries[379].Tag(), kMsgTagParamRealValue);
  EXPECT_EQ(entries[380].kind, "SPVFD");
  EXPECT_EQ(entries[381].kind, "SPVFD");
  EXPECT_EQ(entries[381].ints.at(0), kParamBalance);
  for (std::size_t i = 382; i < 388; ++i)
    EXPECT_EQ(entries[i].ints.at(0), static_cast<int>(i - 382)) << "control tags 0..5 in order";

  const auto log = host.LogMessages();
  // The restore step logs the stored input name 'In' and the empty output name.
  EXPECT_NE(std::find(log.begin(), log.end(), "MidiPortRestore: in='In' -> open=0, out='' -> open=0"), log.end());
}

TEST(Corvel9Idle, ResendAfterStateRestoreSendsEveryValueInOrder)
{
  Host host;
  host.OpenEditor();
  host.Tick();
  // One restore, one resend: the second tick below must send none.
  host.LoadState(host.SaveState());
  host.Page().Clear();
  host.Tick();
  const auto values = host.Page().OfKind("SPVFD");
  ASSERT_EQ(values.size(), 378u);
  for (int i = 0; i < 378; ++i) {
    EXPECT_EQ(values[i].ints.at(0), i);
    EXPECT_NEAR(values[i].doubles.at(0), host.P().GetParam(i)->GetNormalized(), 1e-6);
  }
  host.Page().Clear();
  host.Tick();
  EXPECT_TRUE(host.Page().OfKind("SPVFD").empty()) << "only once";
}

TEST(Corvel9Idle, MksChangesApplyAsFromThePageWithoutEcho)
{
  Host host;
  host.OpenEditor();
  host.Tick();
  host.Binding().Clear();
  host.Page().Clear();
  host.P().PushSysExParam({kUpperToneBase + kToneVcfCutoff, 0.25});
  // Index 400 lies past the 378 parameters, so only the first change is applied.
  host.P().PushSysExParam({400, 0.5}); // no such parameter: dropped
  host.Tick();
  EXPECT_NEAR(host.P().GetParam(kUpperToneBase + kToneVcfCutoff)->GetNormalized(), 0.25, 1e-6);
  // The applied change informs the host once, but nothing goes back out to the MKS-80, neither as
  // sent SysEx nor as an echo.
  EXPECT_EQ(host.Binding().Count(iplug::test::RecordingBinding::EKind::kInform), 1);
  EXPECT_EQ(host.Page().Messages(kMsgTagParamRealValue).size(), 1u);
  const auto values = host.Page().OfKind("SPVFD");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_DOUBLE_EQ(values[0].doubles.at(0), 0.25);
  EXPECT_TRUE(host.P().mksSent.empty());
  EXPECT_TRUE(host.P().mksEchoes.empty());

  // The same change from the page is echoed.
  host.P().SendParameterValueFromUI(kUpperToneBase + kToneVcfCutoff, 0.5);
  EXPECT_EQ(host.P().mksEchoes, std::vector<int>{kUpperToneBase + kToneVcfCutoff});
}

// Controller 31 from the audio thread has its own ring, drained before the MKS-80's changes: a
// change of the same parameter from the MKS-80 in the same tick is the one that stays.
TEST(Corvel9Idle, Controller31IsAppliedBeforeTheMksChanges)
{
  Host host;
  const int bendRange = kUpperPatchBase + kPatchBendRange;
  // The MKS-80 change is queued before the controller 31 message arrives, yet its value of 1.0
  // wins because the controller ring is drained first in the tick.
  host.P().PushSysExParam({bendRange, 1.0});
  host.Process(8, std::vector<HostMidi>{{0, 0xB0, 31, 50}});
  host.Tick();
  EXPECT_NEAR(host.P().GetParam(bendRange)->GetNormalized(), 1.0, 1e-9);
}

TEST(Corvel9Idle, ControllerEchoesGoToThePageOnly)
{
  Host host;
  host.OpenEditor();
  host.Tick();
  host.Binding().Clear();
  host.Page().Clear();
  host.P().PushCcEcho({40, 0.1});
  host.P().PushCcEcho({12, 0.2});
  // A later echo of the same parameter replaces the earlier one. The page receives them ordered by
  // parameter (12 before 40), not in push order, and they send no host inform and no real value.
  host.P().PushCcEcho({40, 0.3});  // replaces the first
  host.P().PushCcEcho({200, 0.4}); // not a sound parameter: dropped
  host.Tick();
  const auto values = host.Page().OfKind("SPVFD");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].ints.at(0), 12);
  EXPECT_EQ(values[1].ints.at(0), 40);
  EXPECT_NEAR(values[1].doubles.at(0), 0.3, 1e-6);
  EXPECT_EQ(host.Binding().Count(iplug::test::RecordingBinding::EKind::kInform), 0);
  EXPECT_TRUE(host.Page().Messages(kMsgTagParamRealValue).empty());
}

TEST(Corvel9Idle, PatchStepsAreSummedPerTick)
{
  Host host;
  host.P().steps.clear();
  // First tick sums 1 + 1 - 1 = 1. The second tick sums to 0 and records no StepPatch, so exactly
  // one step of 1 appears.
  for (int s : {1, 1, -1})
    host.P().PushPatchStep(s);
  host.Tick();
  host.P().PushPatchStep(1);
  host.P().PushPatchStep(-1);
  host.Tick();
  std::vector<int> steps;
  for (const auto& s : host.P().steps)
    if (s.name == "StepPatch")
      steps.push_back(s.value);
  EXPECT_EQ(steps, std::vector<int>{1});
}

TEST(Corvel9Idle, HandshakeRepliesOfKnownCodesOnly)
{
  Host host;
  // Code 0x42 produces no reply; each other code is framed as F0 41 code value 20 F7. The 0x43
  // reply's value 0x12 goes out as 0x02.
  for (auto r : {Corvel9Core::HandshakeReply{0x43, 0x12}, {0x42, 0}, {0x4E, 3}, {0x4F, 0}})
    host.P().PushHandshakeReply(r);
  host.Tick();
  const std::vector<std::vector<std::uint8_t>> expected = {
      {0xF0, 0x41, 0x43, 0x02, 0x20, 0xF7}, {0xF0, 0x41, 0x4E, 0x03, 0x20, 0xF7}, {0xF0, 0x41, 0x4F, 0x00, 0x20, 0xF7}};
  EXPECT_EQ(host.P().mksSent, expected);
}

TEST(Corvel9Idle, MetersDecayToTheFloor)
{
  Host host(48000.0, 512);
  host.SetPlain(kParamMaster, 0.0);
  host.OpenEditor();
  host.Process(512, std::vector<HostMidi>{{0, 0x90, 60, 127}});
  for (int b = 0; b < 4; ++b)
    host.Process(512);
  const float peak = host.P().PeakL();
  ASSERT_GT(peak, 0.01f);
  // From p the floor is reached once 0.93^k p <= 0.001: about 95 ticks from full scale.
  const int ticks = static_cast<int>(std::ceil(std::log(0.001 / peak) / std::log(0.93)));
  host.Page().Clear();
  host.Tick(ticks + 5);
  const auto meter = ControlValues(host.Page(), kCtrlTagOutMeterL);
  // One meter value per tick. The first is the peak in dB, each later one falls by 20·log10(0.93),
  // about 0.63 dB, and the meter clamps at -60 dB.
  ASSERT_EQ(meter.size(), static_cast<std::size_t>(ticks + 5));
  EXPECT_NEAR(meter[0], 20.0 * std::log10(peak), 1e-3);
  EXPECT_NEAR(meter[1] - meter[0], 20.0 * std::log10(0.93), 1e-3);
  EXPECT_GT(meter[static_cast<std::size_t>(ticks - 2)], -60.0);
  EXPECT_EQ(meter[static_cast<std::size_t>(ticks + 1)], -60.0);
  EXPECT_EQ(meter.back(), -60.0);
}

TEST(Corvel9Idle, PerformanceDisplays)
{
  Host host;
  host.OpenEditor();
  host.SetTimeInfo(120.0, 0.0, false);
  // The bend's data bytes 0 and 96 give 96·128 = 12288 of 16384, shown as 0.75. Tempo 120 shows as
  // 0.12, controller 1 at 127 as 1.0, and controller 7 at 0 as 0; with no note played the right
  // meter stays at -60.
  host.Process(64, std::vector<HostMidi>{{0, 0xE0, 0, 96}, {0, 0xB0, 1, 127}, {0, 0xB0, 7, 0}});
  host.Page().Clear();
  host.Tick();
  EXPECT_NEAR(ControlValues(host.Page(), kCtrlTagHostTempo).at(0), 0.12, 1e-6);
  EXPECT_NEAR(ControlValues(host.Page(), kCtrlTagPitchBend).at(0), 0.75, 1e-6);
  EXPECT_NEAR(ControlValues(host.Page(), kCtrlTagModWheel).at(0), 1.0, 1e-6);
  EXPECT_NEAR(ControlValues(host.Page(), kCtrlTagPerfVolume).at(0), 0.0, 1e-6);
  EXPECT_NEAR(ControlValues(host.Page(), kCtrlTagOutMeterR).at(0), -60.0, 1e-6);
}

} // namespace
} // namespace cv9::test
