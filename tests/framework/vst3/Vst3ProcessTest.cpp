// process(): rates, block sizes and both precisions; parameter points; controller points as MIDI;
// MIDI thru and SysEx out; the effect's input in every bus state.
#include "tests/framework/vst3/Vst3TestFixture.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "tests/support/AllocationHook.h"

namespace iplug::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct ProcessCase {
  double rate;
  int block;
  bool doublePrecision;
};

void PrintTo(const ProcessCase& k, std::ostream* os)
{
  *os << k.rate << " Hz, " << k.block << " frames, " << (k.doublePrecision ? "double" : "float");
}

class Vst3ProcessSetups : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(Vst3ProcessSetups, NotesGiveFiniteStereoSoundAndEndInSilence)
{
  const ProcessCase k = GetParam();
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(k.rate, k.block, k.doublePrecision), kResultOk);
  TestEventList events;
  events.AddNoteOn(0, 0, 69, 0.8f);
  ASSERT_EQ(h.plug.Process(k.block, &events), kResultOk);
  for (int c = 0; c < 2; ++c) {
    EXPECT_TRUE(AllFinite(h.plug.Out()[c], k.block));
    // A 440 Hz sine at level 0.5 reaches its crest within 64 samples at either rate.
    EXPECT_NEAR(Peak(h.plug.Out()[c], k.block), 0.5, 0.02);
  }
  events.Clear();
  events.AddNoteOff(0, 0, 69);
  ASSERT_EQ(h.plug.Process(k.block, &events), kResultOk);
  EXPECT_EQ(Peak(h.plug.Out()[0], k.block), 0.0);
}

INSTANTIATE_TEST_SUITE_P(RatesBlocksPrecisions, Vst3ProcessSetups,
                         ::testing::Values(ProcessCase{48000.0, 64, false}, ProcessCase{48000.0, 512, true},
                                           ProcessCase{44100.0, 64, true}, ProcessCase{44100.0, 512, false}),
                         [](const ::testing::TestParamInfo<ProcessCase>& info) {
                           const ProcessCase& k = info.param;
                           return std::to_string(static_cast<int>(k.rate)) + "Hz_" + std::to_string(k.block) +
                                  (k.doublePrecision ? "_double" : "_float");
                         });

TEST(Vst3Process, RejectsBlocksLongerThanTheSetupAndBadSetups)
{
  HostedPlugin h(SynthBinary());
  ProcessSetup bad{kRealtime, kSample32, 0, 48000.0};
  EXPECT_EQ(h.plug.Processor()->setupProcessing(bad), kInvalidArgument);
  bad = {kRealtime, kSample32, 64, 0.0};
  EXPECT_EQ(h.plug.Processor()->setupProcessing(bad), kInvalidArgument);
  ASSERT_EQ(h.plug.Setup(48000.0, 64, false), kResultOk);
  EXPECT_EQ(h.plug.Processor()->canProcessSampleSize(kSample64), kResultTrue);
  EXPECT_EQ(h.plug.Process(65), kInvalidArgument);
}

// A set-up while active is refused and leaves the rate alone (the note keeps its pitch); once the
// host deactivates, the same set-up is taken.
TEST(Vst3Process, SetupWhileActiveIsRefused)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 4800, true), kResultOk);
  ProcessSetup faster{kRealtime, kSample64, 4800, 96000.0};
  EXPECT_EQ(h.plug.Processor()->setupProcessing(faster), kResultFalse);
  TestEventList events;
  events.AddNoteOn(0, 0, 69, 0.8f);
  ASSERT_EQ(h.plug.Process(4800, &events), kResultOk);
  // 0.1 s of 440 Hz at 48 kHz: 44 rising zero crossings, give or take the one at the start.
  int crossings = 0;
  for (std::size_t i = 1; i < 4800; ++i)
    crossings += h.plug.Out()[0][i - 1] < 0.0 && h.plug.Out()[0][i] >= 0.0;
  EXPECT_NEAR(crossings, 44, 1);
  ASSERT_EQ(h.plug.Component()->setActive(false), kResultOk);
  EXPECT_EQ(h.plug.Processor()->setupProcessing(faster), kResultOk);
}

TEST(Vst3Process, TheLastPointOfAParameterMovesIt)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  TestEventList events;
  events.AddNoteOn(0, 0, 69, 1.0f);
  TestParameterChanges changes;
  changes.Add(kTestLevel, 0, 0.9);
  changes.Add(kTestLevel, 10, 0.2);
  ASSERT_EQ(h.plug.Process(64, &events, &changes), kResultOk);
  EXPECT_NEAR(Peak(h.plug.Out()[0], 64), 0.2, 0.01);

  // A flush (no samples) carries parameters only.
  changes.Clear();
  changes.Add(kTestLevel, 0, 0.4);
  ASSERT_EQ(h.plug.Process(0, nullptr, &changes), kResultOk);
  ASSERT_EQ(h.plug.Process(64), kResultOk);
  EXPECT_NEAR(Peak(h.plug.Out()[0], 64), 0.4, 0.01);
}

// The test plug-in passes every message through to its MIDI output, so the output events show
// what reached ProcessMidiMsg.
std::vector<std::string> LegacyOut(TestEventList& out)
{
  std::vector<std::string> seen;
  for (const Event& e : out.Events())
    if (e.type == Event::kLegacyMIDICCOutEvent)
      seen.push_back(std::to_string(e.sampleOffset) + ":" + std::to_string(e.midiCCOut.controlNumber) + "/" +
                     std::to_string(e.midiCCOut.channel) + "=" + std::to_string(e.midiCCOut.value) + "," +
                     std::to_string(e.midiCCOut.value2));
  return seen;
}

TEST(Vst3Process, ControllerParameterPointsArriveAsMidiEveryTime)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, false), kResultOk);
  TestParameterChanges changes;
  changes.Add(kMidiBase + 7, 3, 100.0 / 127.0);
  changes.Add(kMidiBase + 7, 9, 100.0 / 127.0);   // equal values are two messages
  changes.Add(kMidiBase + 2 * 130 + 128, 5, 0.5); // channel pressure on channel 3
  changes.Add(kMidiBase + 130 + 129, 7, 1.0);     // pitch bend, channel 2, top
  changes.Add(kMidiBase + 129, 8, 0.5);           // pitch bend centre: 8192
  ASSERT_EQ(h.plug.Process(64, nullptr, &changes), kResultOk);
  const std::vector<std::string> expected = {"3:7/0=100,0", "5:128/2=64,0", "7:129/1=127,127", "8:129/0=0,64",
                                             "9:7/0=100,0"};
  EXPECT_EQ(LegacyOut(h.plug.OutEvents()), expected);
}

// Hosts flush parameter changes with calls of no samples: the controllers among them and the
// call's notes reach the plug-in as well, and sound from the next block's start.
TEST(Vst3Process, ControllersAndNotesOfACallWithoutSamplesAreDelivered)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, false), kResultOk);
  TestParameterChanges changes;
  changes.Add(kMidiBase + 7, 0, 100.0 / 127.0);
  TestEventList events;
  events.AddNoteOn(0, 0, 69, 1.0f);
  ASSERT_EQ(h.plug.Process(0, &events, &changes), kResultOk);
  EXPECT_EQ(LegacyOut(h.plug.OutEvents()), std::vector<std::string>{"0:7/0=100,0"});
  ASSERT_EQ(h.plug.Process(64), kResultOk);
  EXPECT_NEAR(Peak(h.plug.Out()[0], 64), 0.5, 0.02) << "the note plays from the next block";
}

TEST(Vst3Process, NotesAndSysExComeBackOutOfTheEventBus)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  const std::vector<std::uint8_t> sysex = {0xF0, 0x41, 0x10, 0x42, 0xF7};
  TestEventList events;
  events.AddNoteOn(4, 1, 60, 0.001f); // soft, but still a note-on
  events.AddNoteOff(6, 1, 60);
  events.AddSysEx(2, sysex);
  ASSERT_EQ(h.plug.Process(64, &events), kResultOk);
  const auto& out = h.plug.OutEvents().Events();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, Event::kNoteOnEvent);
  EXPECT_EQ(out[0].sampleOffset, 4);
  EXPECT_EQ(out[0].noteOn.channel, 1);
  EXPECT_NEAR(out[0].noteOn.velocity, 1.0f / 127.0f, 1e-6);
  EXPECT_EQ(out[1].type, Event::kNoteOffEvent);

  // The plug-in sends the SysEx back on its next tick; the next block carries it to the host.
  h.runLoop.FireTimers();
  ASSERT_EQ(h.plug.Process(64), kResultOk);
  ASSERT_EQ(h.plug.OutEvents().Events().size(), 1u);
  const Event& e = h.plug.OutEvents().Events()[0];
  EXPECT_EQ(e.type, Event::kDataEvent);
  EXPECT_EQ(e.data.type, static_cast<uint32>(DataEvent::kMidiSysEx));
  ASSERT_EQ(e.data.size, sysex.size());
  EXPECT_TRUE(std::equal(sysex.begin(), sysex.end(), e.data.bytes));
}

TEST(Vst3Process, TheAudioPathAllocatesNothing)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(44100.0, 256, false), kResultOk);
  // As long as the MKS-80's DAT messages that go to the host.
  std::vector<std::uint8_t> sysex(255, 0x01);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  TestEventList events;
  events.AddNoteOn(0, 0, 60, 0.5f);
  events.AddSysEx(1, sysex);
  events.AddNoteOff(200, 0, 60);
  TestParameterChanges changes;
  changes.Add(kTestLevel, 5, 0.3);
  changes.Add(kMidiBase + 1, 7, 0.5);
  changes.Add(kMidiBase + 129, 9, 0.25);
  h.plug.Process(256, &events, &changes); // the host's own lists are warm now
  h.runLoop.FireTimers();                 // a SysEx is waiting for the next block

  cv9::test::ScopedAllocationCounter counter;
  for (int block = 0; block < 8; ++block)
    ASSERT_EQ(h.plug.Process(256, &events, &changes), kResultOk);
  EXPECT_EQ(counter.Allocations(), 0u);
}

TEST(Vst3Process, EffectInputIsSilenceWithoutAnActiveInputBus)
{
  HostedPlugin h(FxBinary());
  ASSERT_EQ(h.plug.Setup(44100.0, 64, false), kResultOk);
  const std::vector<std::vector<double>> input(2, std::vector<double>(64, 0.5));
  ASSERT_EQ(h.plug.Process(64, nullptr, nullptr, &input), kResultOk);
  EXPECT_NEAR(Peak(h.plug.Out()[1], 64), 0.25, 1e-6); // level 0.5 x 0.5

  ASSERT_EQ(h.plug.Process(64, nullptr, nullptr, nullptr, false), kResultOk); // no input bus
  EXPECT_EQ(Peak(h.plug.Out()[0], 64), 0.0);

  h.plug.Component()->activateBus(kAudio, kInput, 0, false);
  ASSERT_EQ(h.plug.Process(64, nullptr, nullptr, &input), kResultOk);
  EXPECT_EQ(Peak(h.plug.Out()[0], 64), 0.0);
  h.plug.Component()->activateBus(kAudio, kInput, 0, true);

  // A mono input arrangement: the plug-in sees one input channel.
  SpeakerArrangement in = SpeakerArr::kMono;
  SpeakerArrangement out = SpeakerArr::kStereo;
  ASSERT_EQ(h.plug.Processor()->setBusArrangements(&in, 1, &out, 1), kResultTrue);
  const std::vector<std::vector<double>> mono(1, std::vector<double>(64, 0.5));
  ASSERT_EQ(h.plug.Process(64, nullptr, nullptr, &mono), kResultOk);
  EXPECT_NEAR(Peak(h.plug.Out()[1], 64), 0.25, 1e-6);
}

} // namespace
} // namespace iplug::test
