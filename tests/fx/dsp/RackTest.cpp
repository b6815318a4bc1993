// Slots and rack: type switches, bypass, values across prepare, the arpeggiator look-up,
// allocation-free processing, and memory only for the types the slots hold.
#include "fx/dsp/EffectRack.h"
#include "tests/fx/dsp/FxTestSupport.h"
#include "tests/support/AllocationHook.h"

#include <gtest/gtest.h>

namespace cv9::dsp::test {
namespace {

using Values = double[8];

// Feeds an impulse and returns the left output over n frames.
std::vector<double> impulseThrough(EffectRack& rack, size_t n, bool withImpulse = true)
{
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    double l = (withImpulse && i == 0) ? 1.0 : 0.0, r = l;
    rack.process(l, r);
    out[i] = l;
  }
  return out;
}

// A rack on the heap, prepared, with a Delay in slot 0 echoing 100 ms later at full mix, faded in
// (a slot that starts hears its input rise over 10 ms).
std::unique_ptr<EffectRack> rackWithDelay(double sampleRate = 48000)
{
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(sampleRate);
  rack->setSlotType(0, kFxDelay);
  const double freeTime = std::log(100.0) / std::log(2000.0);
  const Values v = {1.0, 0.0, freeTime, 0.0, 0.0, 1.0, 0.5, 1.0};
  rack->setSlotParams(0, v);
  impulseThrough(*rack, 1000, false);
  return rack;
}

TEST(EffectRack, OutOfRangeSlotsAndIndexesDoNothing)
{
  ScopedFlushDenormals ftz;
  auto rack = rackWithDelay();
  const Values loud = {1, 1, 1, 1, 1, 1, 1, 1};
  for (int slot : {-1, 5, 1000}) {
    rack->setSlotType(slot, kFxDistortion);
    rack->setParam(slot, 7, 0.0);
    rack->setSlotParams(slot, loud);
    rack->setBypass(slot, true);
    EXPECT_EQ(rack->slot(slot), nullptr);
    EXPECT_FALSE(rack->bypassed(slot));
  }
  rack->setParam(0, 8, 0.0);
  rack->setParam(0, -1, 0.0);
  const auto out = impulseThrough(*rack, 4801);
  EXPECT_NEAR(out[4800], 1.0, 1e-9); // the Delay still echoes at full mix
}

TEST(EffectRack, OffAndReservedTypesHaveNoInstanceAndAreNeverTheArpeggiator)
{
  ScopedFlushDenormals ftz;
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  for (int type : {0, 13, 14, 15, 256 + 13}) {
    for (int s = 0; s < 5; ++s)
      rack->setSlotType(s, type);
    EXPECT_EQ(rack->findArpeggiator(), nullptr) << type;
    for (int s = 0; s < 5; ++s)
      EXPECT_EQ(rack->slot(s)->active(), nullptr) << type;
    const auto in = noise(1000, 3);
    for (double x : in) {
      double l = x, r = -x;
      rack->process(l, r);
      ASSERT_EQ(l, x);
      ASSERT_EQ(r, -x);
    }
  }
  EXPECT_NE(rack->slot(0)->effectForType(256 + kFxPhaser), nullptr); // low eight bits
}

TEST(EffectRack, FindArpeggiatorSkipsBypassedSlots)
{
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  rack->setSlotType(1, kFxArpeggiator);
  rack->setSlotType(3, kFxArpeggiator);
  rack->setBypass(1, true);
  Arpeggiator* arp = rack->findArpeggiator();
  EXPECT_EQ(arp, rack->slot(3)->effectForType(kFxArpeggiator));
  rack->setBypass(1, false);
  EXPECT_EQ(rack->findArpeggiator(), rack->slot(1)->effectForType(kFxArpeggiator));
}

TEST(EffectRack, SlotSwitchesAndResetsBumpTheArpeggiatorResetCounter)
{
  // The plug-in releases the notes it played for the arpeggiator when the counter moves.
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  rack->setSlotType(0, kFxArpeggiator);
  Arpeggiator* arp = rack->findArpeggiator();
  ASSERT_NE(arp, nullptr);
  arp->noteOn(60, 1.0, 0);
  int32_t count = arp->resetCount();
  rack->slot(0)->resetActive(); // as a type change does
  EXPECT_EQ(rack->findArpeggiator(), arp);
  EXPECT_EQ(arp->resetCount(), count + 1);
  EXPECT_EQ(arp->heldCount(), 0);
  count = arp->resetCount();
  rack->setBypass(0, true);
  EXPECT_EQ(rack->findArpeggiator(), nullptr);
  EXPECT_EQ(arp->resetCount(), count + 1);
  rack->setBypass(0, false);
  rack->resetActiveEffects(); // a patch load
  EXPECT_EQ(rack->findArpeggiator(), arp);
  EXPECT_EQ(arp->resetCount(), count + 2);
}

TEST(EffectRack, TypeSwitchKeepsTheInstanceSettingsUntilValuesArrive)
{
  ScopedFlushDenormals ftz;
  auto rack = rackWithDelay();
  impulseThrough(*rack, 10);
  rack->setSlotType(0, kFxDistortion);
  rack->setSlotType(0, kFxDelay); // back without values: still 100 ms at full mix
  rack->slot(0)->resetActive();
  impulseThrough(*rack, 1000, false); // the slot fades out, switches and fades in
  auto out = impulseThrough(*rack, 4801);
  EXPECT_NEAR(out[4800], 1.0, 1e-9);

  // Values set while another type is selected go to that type only.
  rack->setSlotType(0, kFxDistortion);
  rack->setParam(0, 7, 0.0);
  rack->setSlotType(0, kFxDelay);
  rack->slot(0)->resetActive();
  impulseThrough(*rack, 1000, false);
  out = impulseThrough(*rack, 4801);
  EXPECT_NEAR(out[4800], 1.0, 1e-9);
}

TEST(EffectRack, TypeChangesAndBypassTakeEffectAtTheBottomOfA10MsFade)
{
  ScopedFlushDenormals ftz;
  auto rack = rackWithDelay();
  FxSlot* slot = rack->slot(0);
  impulseThrough(*rack, 1000, false);
  ASSERT_EQ(slot->level(), 1.0);
  rack->setSlotType(0, kFxDistortion);
  impulseThrough(*rack, 479, false);
  EXPECT_EQ(slot->active(), slot->effectForType(kFxDelay)) << "still fading out";
  EXPECT_NEAR(slot->level(), 1.0 / 480.0, 1e-9);
  impulseThrough(*rack, 1, false);
  EXPECT_EQ(slot->active(), slot->effectForType(kFxDistortion));
  EXPECT_EQ(slot->level(), 0.0);
  impulseThrough(*rack, 480, false);
  EXPECT_EQ(slot->level(), 1.0);

  // Bypass: the echo under way is heard fading for 10 ms, then the instance is reset.
  rack->setSlotType(0, kFxDelay);
  impulseThrough(*rack, 1000, false);
  impulseThrough(*rack, 4000); // an echo due 800 frames from now
  rack->setBypass(0, true);
  const auto out = impulseThrough(*rack, 1000, false);
  EXPECT_EQ(slot->level(), 0.0);
  for (double x : out)
    ASSERT_EQ(x, 0.0) << "bypassed, the echo is gone";
  rack->setBypass(0, false);
  const auto after = impulseThrough(*rack, 5000, false);
  for (double x : after)
    ASSERT_EQ(x, 0.0) << "the reset cleared the line";
}

TEST(EffectRack, OnlyAValueThatSwitchesTheStructureDipsTheSlot)
{
  ScopedFlushDenormals ftz;
  // The Phaser's Sections picks one of four structures; Mix glides.
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  rack->setSlotType(0, kFxPhaser);
  const Values v = {0.5, 0.5, 0.5, 0.0, 0.5, 0.5, 0.5, 0.5};
  rack->setSlotParams(0, v);
  impulseThrough(*rack, 1000, false);
  FxSlot* slot = rack->slot(0);
  struct Case {
    int index;
    double value;
    bool dips;
  } cases[] = {{3, 0.0, false}, {3, 0.1, false}, {7, 0.9, false}, {3, 0.4, true}, {3, 0.4, false}};
  for (const Case& c : cases) {
    rack->setParam(0, c.index, c.value);
    impulseThrough(*rack, 1, false);
    EXPECT_EQ(slot->level() < 1.0, c.dips) << c.index << " " << c.value;
    impulseThrough(*rack, 1000, false);
    ASSERT_EQ(slot->level(), 1.0);
  }
}

TEST(EffectRack, BypassOnResetsAndBypassOffAloneDoesNot)
{
  ScopedFlushDenormals ftz;
  {
    auto rack = rackWithDelay();
    impulseThrough(*rack, 100); // the echo is on its way
    rack->setBypass(0, true);
    rack->setBypass(0, false);
    const auto out = impulseThrough(*rack, 5000, false);
    for (double x : out)
      ASSERT_EQ(x, 0.0);
  }
  {
    auto rack = rackWithDelay();
    rack->setBypass(0, true);
    impulseThrough(*rack, 1000, false); // faded out and reset
    impulseThrough(*rack, 1);           // bypassed: the delay hears nothing
    rack->setBypass(0, false);
    impulseThrough(*rack, 1000, false); // faded in
    rack->setBypass(0, false);
    const auto out = impulseThrough(*rack, 4801);
    EXPECT_NEAR(out[4800], 1.0, 1e-9); // the echo of the impulse after bypass off survives
    for (size_t i = 1; i < 4800; ++i)
      ASSERT_EQ(out[i], 0.0) << "no echo of the impulse fed while bypassed";
  }
  {
    // Bypass on twice resets once: the second call must not clear an echo fed in between.
    auto rack = rackWithDelay();
    rack->setBypass(0, true);
    rack->setBypass(0, false);
    impulseThrough(*rack, 2000, false); // out, reset, in
    impulseThrough(*rack, 10);
    rack->setBypass(0, false);
    const auto out = impulseThrough(*rack, 4800, false);
    EXPECT_NEAR(out[4790], 1.0, 1e-9);
  }
}

TEST(EffectRack, PrepareReappliesSlotValuesAtTheNewRate)
{
  ScopedFlushDenormals ftz;
  // Values restored at the construction rate, prepared later at 96 kHz: the echo is still 100 ms
  // and the delay's Tone (reset by its prepare) still shapes the repeats.
  auto rack = std::make_unique<EffectRack>();
  rack->setSlotType(0, kFxDelay);
  const double freeTime = std::log(100.0) / std::log(2000.0);
  const Values v = {1.0, 0.0, freeTime, 0.0, 0.5, 0.0, 0.5, 1.0};
  rack->setSlotParams(0, v);
  rack->prepare(96000);
  const auto out = impulseThrough(*rack, 9600 * 2 + 10);
  EXPECT_NEAR(out[9600], 1.0, 1e-9);
  // Second repeat: smeared by the 500 Hz tone filter instead of a single sample.
  EXPECT_LT(out[19200], 0.1);

  // Pitch chorus offsets set before the first prepare take effect after it.
  auto rack2 = std::make_unique<EffectRack>();
  rack2->setSlotType(2, kFxPitchChorus);
  const Values p = {0.5, 0.5, 0.5, 0.5, 0.0, 0.0, 0.0, 1.0};
  rack2->setSlotParams(2, p);
  rack2->prepare(48000);
  const auto echo = impulseThrough(*rack2, 14000);
  size_t onset = 0;
  for (size_t i = 0; i < echo.size() && onset == 0; ++i) {
    if (std::abs(echo[i]) > 1e-9)
      onset = i;
  }
  EXPECT_NEAR(static_cast<double>(onset), 1024.0 + 12000.0, 2.0);
}

TEST(EffectRack, NonPositiveRatesPrepareAt48kHz)
{
  ScopedFlushDenormals ftz;
  for (double rate : {0.0, -1.0}) {
    auto rack = rackWithDelay(rate);
    const auto out = impulseThrough(*rack, 4801);
    EXPECT_NEAR(out[4800], 1.0, 1e-9) << rate;
  }
}

TEST(EffectRack, ProcessingAndPostedChangesAllocateNothing)
{
  ScopedFlushDenormals ftz;
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  const int types[5] = {kFxCompressor, kFxPitchChorus, kFxDelay, kFxPhaser, kFxReverb};
  for (int s = 0; s < 5; ++s)
    rack->setSlotType(s, types[s]);
  std::vector<double> left(64, 0.1), right(64, -0.1);
  const Values v = {0.3, 0.6, 0.2, 0.9, 0.4, 0.5, 0.7, 0.8};

  cv9::test::ScopedAllocationCounter counter;
  for (int block = 0; block < 50; ++block) {
    rack->setTempo(100.0 + block);
    rack->findArpeggiator();
    rack->processBlock(left.data(), right.data(), 64);
    for (int i = 0; i < 64; ++i)
      rack->process(left[i], right[i]);
    const int s = block % 5;
    rack->postSlotType(s, (types[s] + block) % 16);
    rack->slot(s)->resetActive();
    rack->setSlotParams(s, v);
    rack->setParam(s, block % 8, 0.25);
    rack->setBypass(s, block % 2 == 0);
    rack->resetActiveEffects();
  }
  EXPECT_EQ(counter.Allocations(), 0u);
}

TEST(EffectRack, MemoryExistsOnlyWhileASlotHoldsATypeWithLines)
{
  ScopedFlushDenormals ftz;
  using cv9::test::LiveHeapBytes;
  std::vector<double> left(64, 0.1), right(64, -0.1);
  const std::size_t start = LiveHeapBytes();
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  const std::size_t empty = LiveHeapBytes();
  // Five slots of a few kilobytes (bookkeeping and the small effects' state).
  EXPECT_LT(empty - start, std::size_t{64} << 10) << "every slot Off";

  // What each type costs at 48 kHz, from its lines: at least, and at most (with its other state).
  struct Case {
    int type;
    double minMB, maxMB;
  } cases[] = {{kFxSynthChorus, 0.06, 0.1}, {kFxStudioChorus, 0.06, 0.1}, {kFxDigitalChorus, 0.12, 0.2},
               {kFxDelay, 1.8, 2.0},        {kFxFlanger, 0.25, 0.3},      {kFxReverb, 1.15, 1.3},
               {kFxPitchChorus, 0.35, 0.5}, {kFxPhaser, 0.0, 0.0},        {kFxArpeggiator, 0.0, 0.0}};
  for (const Case& c : cases) {
    rack->setSlotType(2, c.type);
    rack->processBlock(left.data(), right.data(), 64); // the audio thread takes it
    const double grown = (static_cast<double>(LiveHeapBytes()) - static_cast<double>(empty)) / (1 << 20);
    EXPECT_GE(grown, c.minMB) << c.type;
    EXPECT_LE(grown, c.maxMB) << c.type;
    rack->setSlotType(2, kFxOff);
    impulseThrough(*rack, 480, false); // faded out: the instance is handed back
    rack->provide();
    EXPECT_EQ(LiveHeapBytes(), empty) << c.type << ": freed once the slot is Off";
  }
  // A type is made at the rate the rack runs at, and follows it: its lines are as long as the rate
  // needs (power-of-two rings for the Reverb, so about 4x from 48 to 192 kHz).
  struct AtRate {
    int type;
    double mb192, mb48;
  } rated[] = {{kFxDelay, 7.3, 1.83}, {kFxReverb, 4.96, 1.24}};
  for (const AtRate& c : rated) {
    rack->setSlotType(0, c.type);
    rack->prepare(192000);
    EXPECT_NEAR((static_cast<double>(LiveHeapBytes()) - static_cast<double>(empty)) / (1 << 20), c.mb192, 0.1)
        << c.type;
    rack->prepare(48000);
    EXPECT_NEAR((static_cast<double>(LiveHeapBytes()) - static_cast<double>(empty)) / (1 << 20), c.mb48, 0.1) << c.type;
    rack->setSlotType(0, kFxOff);
    impulseThrough(*rack, 480, false);
    rack->provide();
  }
}

TEST(EffectRack, ATypePostedOnTheAudioThreadWaitsDryForItsInstanceThenFadesIn)
{
  ScopedFlushDenormals ftz;
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  FxSlot* slot = rack->slot(1);
  rack->postSlotType(1, kFxReverb);
  const Values v = {0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0}; // Hall, all wet
  rack->setSlotParams(1, v);
  const auto in = noise(2000, 7);
  for (int i = 0; i < 1000; ++i) {
    double l = in[i], r = in[i];
    rack->process(l, r);
    ASSERT_EQ(l, in[i]) << "dry while waiting, frame " << i;
  }
  EXPECT_TRUE(slot->waitingForInstance());
  EXPECT_EQ(slot->effectForType(kFxReverb), nullptr);

  rack->provide(); // the idle side makes it
  impulseThrough(*rack, 1, false);
  EXPECT_FALSE(slot->waitingForInstance());
  EXPECT_NE(slot->active(), nullptr);
  EXPECT_GT(slot->level(), 0.0);
  impulseThrough(*rack, 480, false);
  EXPECT_EQ(slot->level(), 1.0);
  EXPECT_EQ(slot->effectForType(kFxReverb), slot->active());
}

} // namespace
} // namespace cv9::dsp::test
