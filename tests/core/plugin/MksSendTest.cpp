// What the plug-in sends to the MKS-80: the IPR echo of page edits only, the whole sound, and the
// route (hardware output, else the host, which takes messages below 512 bytes in plug-in builds).
// Built for the VST3 and the standalone program.
#include <gtest/gtest.h>

#include <functional>

#include "midi/mks/MksBuilders.h"
#include "params/ParamIndex.h"
#include "tests/core/plugin/MidiTestSupport.h"

namespace cv9::test {
namespace {

using json = nlohmann::json;
using Message = midi::FakeMidiSystem::Message;
constexpr const char* kUnitIn = SimOnFakePorts::kUnitIn;

// A rig with the hardware output open on the unit's MIDI IN.
struct SendRig : MidiRig {
  SendRig()
  {
    ports.system->AddOutput(kUnitIn);
    ports.system->AddInput("MKS-80 Out");
    host.P().Select("out", kUnitIn);
    host.Tick(); // the first tick sends every value to the page
    host.Page().Clear();
  }
  const std::vector<Message>& Sent() { return ports.system->Sent(kUnitIn); }
};

TEST(Corvel9MksSend, OnlyPageEditsAreEchoedAsIpr)
{
  SendRig rig;
  auto& p = rig.host.P();
  const int lowerCutoff = kLowerToneBase + kToneVcfCutoff;
  p.SendParameterValueFromUI(lowerCutoff, 0.1);
  p.SendParameterValueFromUI(lowerCutoff, 0.9);
  ASSERT_EQ(rig.Sent().size(), 2u);
  for (const Message& m : rig.Sent()) {
    ASSERT_EQ(m.size(), 10u);
    EXPECT_EQ(Message(m.begin(), m.begin() + 8), (Message{0xF0, 0x41, 0x36, 0x00, 0x20, 0x20, 0x02, 0x18}));
    EXPECT_LT(m[8], 0x80);
    EXPECT_EQ(m[9], 0xF7);
  }
  EXPECT_LT(rig.Sent()[0][8], rig.Sent()[1][8]);

  rig.ports.system->ClearSent();
  // No MKS-80 counterpart.
  p.SendParameterValueFromUI(kUpperToneBase + kToneReserved, 1.0);
  p.SendParameterValueFromUI(FxValueParam(0, 2), 0.3);
  p.SendParameterValueFromUI(FxTypeParam(1), 0.5);
  // Values from the MKS-80: applied as from the page (host informed, value to the page), not echoed.
  Message ipr(10);
  ASSERT_EQ(
      mks::buildIpr(
          kUpperToneBase + kToneVcfCutoff, 0, [](int, const void*) { return 0.25; }, nullptr, ipr.data(), ipr.size()),
      10u);
  rig.host.Binding().Clear();
  rig.host.Page().Clear();
  p.DirectSysEx(ipr.data(), static_cast<int>(ipr.size()));
  rig.host.Tick();
  EXPECT_NEAR(p.GetParam(kUpperToneBase + kToneVcfCutoff)->GetNormalized(), 0.25, 0.01);
  EXPECT_GE(rig.host.Binding().Count(iplug::test::RecordingBinding::EKind::kInform), 1);
  EXPECT_EQ(rig.host.Page().OfKind("SPVFD").size(), 1u);
  // A mapped controller and the resend of every value.
  p.SetParamCc(kUpperToneBase + kToneVcfResonance, 40);
  const std::vector<iplug::test::HostMidi> cc{{0, 0xB0, 40, 0}}, cc2{{0, 0xB0, 40, 127}};
  rig.host.Process(8, cc);
  rig.host.Process(8, cc2);
  rig.host.Tick();
  p.OnParamReset(iplug::kReset);
  rig.host.Tick();
  EXPECT_TRUE(rig.Sent().empty());
}

TEST(Corvel9MksSend, TheWholeSoundIsFiveMessages)
{
  SendRig rig;
  EXPECT_EQ(rig.host.P().SendCurrentSoundToMks(), 5);
  std::vector<std::size_t> sizes;
  std::vector<std::uint8_t> kinds;
  for (const Message& m : rig.Sent()) {
    sizes.push_back(m.size());
    kinds.push_back(m[2]);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{11, 23, 23, 56, 56}));
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0x34, 0x35, 0x35, 0x35, 0x35}));
  // Unit 0; patch groups 1 and 2, then tone groups 1 and 2.
  EXPECT_EQ(rig.Sent()[1][5], 0x30);
  EXPECT_EQ(rig.Sent()[2][6], 0x02);
  EXPECT_EQ(rig.Sent()[3][5], 0x20);
  EXPECT_EQ(rig.Sent()[4][6], 0x02);
  for (const Message& m : rig.Sent())
    EXPECT_EQ(m[3], 0x00);

  rig.ports.system->ClearSent();
  EXPECT_TRUE(rig.host.P().Action("dumpCurrentToMidi"));
  EXPECT_EQ(rig.Json(),
            (std::vector<json>{{{"operation", "dumpCurrentToMidi"}, {"status", "ok"}, {"sysexMessages", 5}}}));
  EXPECT_EQ(rig.Sent().size(), 5u);
}

// Without the hardware output the messages go to the plug-in's own MIDI output: the host, in
// plug-in builds only below 512 bytes; the standalone program's MIDI output in any size.
TEST(Corvel9MksSend, WithoutTheHardwareOutputTheHostGetsTheMessages)
{
  MidiRig rig;
  auto& p = rig.host.P();
  std::vector<std::uint8_t> dat(255, 0x10), big(600, 0x10);
  dat.front() = big.front() = 0xF0;
  dat.back() = big.back() = 0xF7;
  p.SendMks80Sysex(dat.data(), static_cast<int>(dat.size()));
  p.SendMks80Sysex(big.data(), static_cast<int>(big.size()));
  std::vector<std::size_t> delivered;
#if defined(CV9_FORMAT_APP)
  for (const auto& e : rig.host.Binding().EventsOfKind(iplug::test::RecordingBinding::EKind::kSysExOut))
    delivered.push_back(e.sysEx.size());
  EXPECT_EQ(delivered, (std::vector<std::size_t>{255, 600}));
#else
  iplug::SysExData data;
  while (p.PopSysExForHost(data))
    delivered.push_back(static_cast<std::size_t>(data.mSize));
  EXPECT_EQ(delivered, std::vector<std::size_t>{255});
  EXPECT_EQ(rig.host.LogMessages().back(), "SendMks80Sysex: host fallback dropped oversized frame (600 bytes)");
#endif
}

// A message toward the MKS-80 that does not leave is never answered as sent: the whole sound and a
// dump request answer at once with the reason, naming the port, and the log says it was not sent.
TEST(Corvel9MksSend, WhatCouldNotBeSentAnswersAnErrorNamingThePort)
{
  struct Case {
    const char* what;
    std::function<void(SendRig&)> fault;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"the port refuses the messages",
       [](SendRig& rig) { rig.ports.system->Fail(midi::FakeMidiSystem::Call::kSend, "device error", -1); },
       "Could not send to the MKS-80: sending on MIDI port 'MKS-80 In' failed"},
  };
#if defined(CV9_FORMAT_APP)
  // The standalone program's own output is the MKS-80's other road; closed, nothing goes out.
  cases.push_back({"the unit left, and no MIDI output is open",
                   [](SendRig& rig) {
                     rig.ports.system->RemoveOutput(kUnitIn);
                     rig.host.Binding().RefuseSysEx(true);
                   },
                   "Could not send to the MKS-80: its MIDI port 'MKS-80 In' is not connected"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendRig rig;
    auto& p = rig.host.P();
    c.fault(rig);
    p.Action("dumpCurrentToMidi");
    EXPECT_EQ(
        rig.Json(),
        (std::vector<json>{
            {{"operation", "dumpCurrentToMidi"}, {"status", "error"}, {"message", c.reason}, {"sysexMessages", 5}}}));
    EXPECT_TRUE(rig.host.Logged("dumpCurrentToMidi: NOT sent (" + c.reason + ")"));

    rig.host.Page().Clear();
    p.Action("requestMksBulkDump");
    EXPECT_EQ(rig.Json(),
              (std::vector<json>{{{"operation", "requestMksBulkDump"}, {"status", "error"}, {"message", c.reason}}}));
    EXPECT_TRUE(rig.host.Logged("requestMksBulkDump: RQF NOT sent (" + c.reason + ")"));
    EXPECT_FALSE(rig.host.LoggedPrefix("requestMksBulkDump: sent RQF"));
    EXPECT_TRUE(rig.Sent().empty());
  }
}

} // namespace
} // namespace cv9::test
