// MIDI input: thru, note routing by key mode, the arpeggiator branch, performance controllers,
// controller mapping, channel-mode messages and host SysEx limits.
#include <gtest/gtest.h>

#include "params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<ProbeCorvel9>;
using iplug::test::HostMidi;
using iplug::test::HostSysEx;

// Returns true only when some voice has this note and voiceKeyHeld is still true for it, so a
// voice left on the note after its key was released makes it false.
bool Sounding(const dsp::ToneEngine& e, int note)
{
  for (int v = 0; v < dsp::ToneEngine::kNumVoices; ++v)
    if (e.voiceNote(v) == note && e.voiceKeyHeld(v))
      return true;
  return false;
}

// Copies the list into a vector because Process takes a vector of events; each HostMidi reads as
// sample offset, status, then two data bytes, and one block of 64 frames is the default.
void Play(Host& host, std::initializer_list<HostMidi> midi, int frames = 64)
{
  std::vector<HostMidi> events(midi);
  host.Process(frames, events);
}

// Each case builds a fresh host so no voice from an earlier case is left sounding; the status byte
// 0x90 | channel is a note-on on the zero-based channel, e.g. channel 1 gives 0x91.
TEST(Corvel9Midi, NotesFollowTheKeyMode)
{
  struct Case {
    int keyMode;
    int channel;
    int note;
    // Whether the note is expected to be key-held in the upper engine, and in the lower one.
    bool upper;
    bool lower;
  } cases[] = {
      {0, 0, 60, true, false},                           // Whole
      {0, 5, 40, true, false},  {1, 0, 60, true, false}, // Split-2: channel 1 upper
      {1, 1, 60, false, true},                           //          channel 2 lower
      {1, 2, 60, false, false},                          //          channel 3 dropped
      {2, 0, 59, false, true},                           // Split-1 at 60: below lower
      {2, 0, 60, true, false},                           //                the split note upper
      {3, 0, 60, true, true},                            // Dual
  };
  for (const Case& c : cases) {
    Host host;
    host.SetPlain(kParamKeyMode, c.keyMode);
    // The split point is 60 in every case, so in key mode 2 note 59 falls below it and note 60 is
    // the first upper note.
    host.SetPlain(kParamSplitPoint, 60);
    Play(host, {{0, static_cast<std::uint8_t>(0x90 | c.channel), static_cast<std::uint8_t>(c.note), 100}});
    // The streamed key mode, channel and note name the failing case.
    EXPECT_EQ(Sounding(host.P().UpperEngine(), c.note), c.upper) << c.keyMode << "/" << c.channel << "/" << c.note;
    EXPECT_EQ(Sounding(host.P().LowerEngine(), c.note), c.lower) << c.keyMode << "/" << c.channel << "/" << c.note;
  }
}

// Checks that a note ends in both engines even when the note-off arrives on another channel or as
// a note-on with velocity 0, e.g. 0x82 on MIDI channel 3, which Split-2 drops as a note-on.
TEST(Corvel9Midi, NoteOffsReachBothEnginesWhateverTheChannel)
{
  struct Case {
    int keyMode;
    std::uint8_t onStatus, note, offStatus, offVelocity;
  } cases[] = {
      {2, 0x90, 59, 0x80, 64}, // Split-1: lower note, ended by a plain note-off
      {1, 0x90, 60, 0x82, 0},  // Split-2: channel-1 note, ended on channel 3
      {3, 0x90, 60, 0x95, 0},  // Dual: a note-on with velocity 0 ends it
  };
  for (const auto& c : cases) {
    Host host;
    host.SetPlain(kParamKeyMode, c.keyMode);
    Play(host, {{0, c.onStatus, c.note, 100}});
    // Makes sure the note started somewhere, so the two checks after the note-off cannot pass on a
    // note that never sounded.
    ASSERT_TRUE(Sounding(host.P().UpperEngine(), c.note) || Sounding(host.P().LowerEngine(), c.note));
    Play(host, {{0, c.offStatus, c.note, c.offVelocity}});
    EXPECT_FALSE(Sounding(host.P().UpperEngine(), c.note)) << c.keyMode;
    EXPECT_FALSE(Sounding(host.P().LowerEngine(), c.note)) << c.keyMode;
  }
}

TEST(Corvel9Midi, EveryMessagePassesThru)
{
  Host host;
  // Clears the recorded binding events first, so only this block's output is counted.
  host.Binding().Clear();
  Play(host,
       {{0, 0x90, 60, 100}, {1, 0xB0, 1, 5}, {2, 0xC3, 7, 0}, {3, 0xA0, 60, 3}, {4, 0xE0, 0, 64}, {5, 0xF8, 0, 0}});
  // Six messages in give six out, with program change at index 2 and clock at index 5 kept in
  // their places.
  const auto out = host.Binding().EventsOfKind(iplug::test::RecordingBinding::EKind::kMidiOut);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[2].midi.mStatus, 0xC3);
  EXPECT_EQ(out[5].midi.mStatus, 0xF8);
}

bool AnyKeyHeld(const dsp::ToneEngine& e)
{
  for (int v = 0; v < dsp::ToneEngine::kNumVoices; ++v)
    if (e.voiceKeyHeld(v))
      return true;
  return false;
}

TEST(Corvel9Midi, ArpeggiatorTakesThePlayedNotes)
{
  Host host;
  // Slot 0's effect type 12 makes the rack build an arpeggiator, which findArpeggiator can return
  // only after the following block has been processed.
  host.SetPlain(FxTypeParam(0), 12); // Arpeggiator
  host.SetTimeInfo(120.0, 0.0, false);
  host.Process(64);
  dsp::Arpeggiator* arp = host.P().Rack().findArpeggiator();
  ASSERT_NE(arp, nullptr);
  // Both note-ons in one 8-frame block are held by the arpeggiator: heldCount 2 means it took
  // them.
  Play(host, {{0, 0x90, 64, 100}, {0, 0x90, 67, 100}}, 8);
  EXPECT_EQ(arp->heldCount(), 2);
  // Waits up to 40 blocks of 64 frames, 2560 frames, for the first step to hold a key.
  for (int b = 0; b < 40 && !AnyKeyHeld(host.P().UpperEngine()); ++b)
    host.Process(64);
  EXPECT_TRUE(AnyKeyHeld(host.P().UpperEngine())) << "the arpeggiator's steps reach the engines";
  // Note-offs go to the arpeggiator only.
  Play(host, {{0, 0x80, 64, 0}}, 1);
  EXPECT_EQ(arp->heldCount(), 1);

  // Switching the slot off ends every note the arpeggiator started, at the next block.
  host.SetPlain(FxTypeParam(0), 0);
  host.Process(64);
  EXPECT_EQ(host.P().Rack().findArpeggiator(), nullptr);
  EXPECT_FALSE(AnyKeyHeld(host.P().UpperEngine()));
  EXPECT_FALSE(AnyKeyHeld(host.P().LowerEngine()));
}

TEST(Corvel9Midi, VolumeControllerFollowsItsTable)
{
  struct Case {
    std::uint8_t value;
    double gain;
  } cases[] = {{0, 0.002039}, {64, 0.294219 + 0.4 * (0.36057 - 0.294219)}, {107, 0.815277}, {127, 1.0}};
  Host host;
  // One host is reused: each case sends controller 7 on channel 1 in a one-frame block and reads
  // the gain at once.
  for (const Case& c : cases) {
    Play(host, {{0, 0xB0, 7, c.value}}, 1);
    EXPECT_NEAR(host.P().PerfVolumeGain(), c.gain, 1e-12) << int(c.value);
  }
}

// The value sent on channel 4 (0xB3) lands in the bend-range parameter only on the idle tick: 0 to
// 100 map onto 0 to 1, so 50 gives 0.5, and 127 stops at 1.0.
TEST(Corvel9Midi, Controller31SetsBendRangeThroughTheIdleTick)
{
  struct Case {
    std::uint8_t value;
    double normalized;
  } cases[] = {{50, 0.5}, {100, 1.0}, {127, 1.0}, {0, 0.0}};
  Host host;
  host.OpenEditor();
  const int bendRange = kUpperPatchBase + kPatchBendRange;
  for (const Case& c : cases) {
    Play(host, {{0, 0xB3, 31, c.value}}, 1);
    // Clearing the binding and the page after the block and before the tick means the counts below
    // see only what the tick produced.
    host.Binding().Clear();
    host.Page().Clear();
    host.Tick();
    EXPECT_NEAR(host.P().GetParam(bendRange)->GetNormalized(), c.normalized, 1e-9) << int(c.value);
    // As if the MKS-80 had sent it: the host and the page hear of it, no echo goes back.
    EXPECT_EQ(host.Binding().Count(iplug::test::RecordingBinding::EKind::kInform), 1);
    EXPECT_EQ(host.Page().Messages(kMsgTagParamRealValue).size(), 1u);
    EXPECT_TRUE(host.P().mksSent.empty());
    EXPECT_TRUE(host.P().mksEchoes.empty());
  }
}

// With hold 0 the pedal down at offset 0 keeps the note released at offset 10 sustained; with hold
// 2 nothing is sustained. Only the upper engine is read.
TEST(Corvel9Midi, SustainPedalOnlyWhenHoldIsMidi)
{
  struct Case {
    int hold;
    bool sustained;
  } cases[] = {{0, true}, {2, false}};
  for (const Case& c : cases) {
    Host host;
    host.SetPlain(kUpperPatchBase + kPatchHold, c.hold);
    host.SetPlain(kLowerPatchBase + kPatchHold, c.hold);
    Play(host, {{0, 0xB0, 64, 127}, {1, 0x90, 60, 100}, {10, 0x80, 60, 0}});
    bool anySustained = false;
    for (int v = 0; v < dsp::ToneEngine::kNumVoices; ++v)
      anySustained = anySustained || host.P().UpperEngine().voiceSustained(v);
    EXPECT_EQ(anySustained, c.sustained) << c.hold;
  }
}

TEST(Corvel9Midi, MappedControllerLosesItsBuiltInMeaning)
{
  Host host;
  Play(host, {{0, 0xB0, 1, 127}}, 1);
  EXPECT_DOUBLE_EQ(host.P().ModWheel(), 1.0);
  // Mapping controller 1 through entry 12 means a later value 0 no longer moves the mod wheel,
  // which keeps its earlier 1.0.
  host.SetPlain(CcMapParam(12), 1); // controller 1 now drives a target
  Play(host, {{0, 0xB0, 1, 0}}, 1);
  EXPECT_DOUBLE_EQ(host.P().ModWheel(), 1.0);
  // Pressure still modulates.
  Play(host, {{0, 0xD0, 127, 0}}, 1);
  EXPECT_DOUBLE_EQ(host.P().Pressure(), 1.0);
}

TEST(Corvel9Midi, PitchBendSpansMinusOneToAlmostOne)
{
  struct Case {
    std::uint8_t lsb, msb;
    double bend;
  } cases[] = {{0, 0, -1.0}, {0, 64, 0.0}, {127, 127, 8191.0 / 8192.0}};
  Host host;
  for (const auto& c : cases) {
    Play(host, {{0, 0xE0, c.lsb, c.msb}}, 1);
    EXPECT_DOUBLE_EQ(host.P().PitchBend(), c.bend);
  }
}

TEST(Corvel9Midi, ChannelModeMessagesSilenceMidBlock)
{
  // Each of controllers 123 to 127 gets a fresh Dual host with two notes playing, and is sent at
  // offset 32 so it arrives mid-block.
  for (std::uint8_t cc : {123, 124, 125, 126, 127}) {
    Host host;
    host.SetPlain(kParamKeyMode, 3);
    Play(host, {{0, 0x90, 60, 100}, {0, 0x90, 64, 100}});
    ASSERT_GT(host.P().UpperEngine().activeVoiceCount(), 0);
    Play(host, {{32, 0xB0, cc, 0}});
    // A further block is processed before the engines are checked.
    host.Process(64);
    EXPECT_FALSE(Sounding(host.P().UpperEngine(), 60)) << int(cc);
    EXPECT_FALSE(Sounding(host.P().LowerEngine(), 64)) << int(cc);
  }
}

TEST(Corvel9Midi, ChannelModeMessagesResetTheArpeggiator)
{
  Host host;
  host.SetPlain(FxTypeParam(0), 12); // Arpeggiator
  host.Process(64);
  dsp::Arpeggiator* arp = host.P().Rack().findArpeggiator();
  ASSERT_NE(arp, nullptr);
  // One arpeggiator serves both controllers: each round holds two notes again, then checks that
  // the controller emptied the held list and raised resetCount.
  for (std::uint8_t cc : {123, 127}) {
    Play(host, {{0, 0x90, 64, 100}, {0, 0x90, 67, 100}}, 8);
    ASSERT_EQ(arp->heldCount(), 2);
    const auto resets = arp->resetCount();
    Play(host, {{0, 0xB0, cc, 0}}, 8);
    EXPECT_EQ(arp->heldCount(), 0) << int(cc);
    EXPECT_GT(arp->resetCount(), resets) << int(cc);
  }
}

TEST(Corvel9Midi, HostSysExIsQueuedWithinItsLimits)
{
  struct Case {
    std::size_t size;
    std::uint8_t first;
    bool queued;
  } cases[] = {{5, 0xF0, false}, {6, 0xF0, true}, {511, 0xF0, true}, {512, 0xF0, false}, {20, 0xF1, false}};
  Host host;
  for (const Case& c : cases) {
    // Fills the message with 0x10 bytes, then sets the first byte and ends it with 0xF7.
    std::vector<std::uint8_t> bytes(c.size, 0x10);
    bytes[0] = c.first;
    bytes.back() = 0xF7;
    const std::vector<HostSysEx> sysEx{{3, bytes}};
    host.Process(8, {}, sysEx);
    // Clearing after the block shows that the message reaches hostSysEx only on the idle tick.
    host.P().hostSysEx.clear();
    host.Tick();
    ASSERT_EQ(host.P().hostSysEx.size(), c.queued ? 1u : 0u) << c.size;
    if (c.queued) {
      EXPECT_EQ(host.P().hostSysEx[0], bytes);
    }
  }
}

} // namespace
} // namespace cv9::test
