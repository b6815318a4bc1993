// Every value of every effect stepped from 0.25 to 0.75 in the middle of a steady tone: what the
// change does to the output must not step more than the tone itself does.
#include "fx/dsp/EffectRack.h"
#include "tests/fx/dsp/FxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace cv9::dsp::test {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr size_t kChange = 19200; // 0.4 s in: chorus lines, reverb and delay are running
constexpr size_t kWindow = 2400;  // 50 ms
constexpr size_t kAfter = 14400;  // where the settled signal after the change is measured
constexpr size_t kFrames = kChange + kAfter + kWindow;

// The largest steps of both sides: before the change, within 50 ms of it, and of the settled
// signal after it.
struct Steps {
  double before = 0.0, atChange = 0.0, after = 0.0;
};

Steps measure(EffectRack& rack, int type, int index, double mode = 0.5)
{
  const std::vector<double> tone = sine(330.0, kRate, kFrames, 0.4);
  double values[8] = {mode, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  values[index] = 0.25;
  rack.setSlotType(0, type);
  rack.setSlotParams(0, values);
  rack.resetAllEffects();
  Stereo out{tone, tone};
  for (size_t start = 0; start < kFrames; start += kBlock) {
    if (start == kChange)
      rack.setParam(0, index, 0.75);
    rack.setTempo(120.0);
    const int n = static_cast<int>(std::min<size_t>(kBlock, kFrames - start));
    rack.processBlock(out.left.data() + start, out.right.data() + start, n);
  }
  Steps s;
  for (const auto* side : {&out.left, &out.right}) {
    s.before = std::max(s.before, maxStep(*side, kChange - kWindow, kChange));
    s.atChange = std::max(s.atChange, maxStep(*side, kChange - 1, kChange + kWindow));
    s.after = std::max(s.after, maxStep(*side, kChange + kAfter, kFrames));
  }
  return s;
}

TEST(EffectValues, SteppingAnyValueMidToneMakesNoStepOfItsOwn)
{
  ScopedFlushDenormals ftz;
  // The tone's own largest step (0.017) sets the scale; where a value makes the signal louder or
  // brighter, the settled signal after the change is the measure. Twice that leaves room for the
  // modulated effects, whose steps move with their LFO. The Delay's Mode, Division and Time move
  // its read tap: it crossfades the old and the new tap over 20 ms itself. No row is left out.
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(kRate);
  const char* names[] = {"Off",     "Synth Chorus", "Studio Chorus", "Digital Chorus", "Delay",  "Phaser",
                         "Flanger", "EQ",           "Compressor",    "Distortion",     "Reverb", "Pitch Chorus"};
  for (int type = kFxSynthChorus; type <= kFxPitchChorus; ++type) {
    for (int index = 0; index < 8; ++index) {
      const Steps s = measure(*rack, type, index);
      const double own = std::max(s.before, s.after);
      std::printf("%-15s value %d: own %.4f, at the change %.4f (x%.2f)\n", names[type], index, own, s.atChange,
                  s.atChange / own);
      EXPECT_LE(s.atChange, 2.0 * own) << names[type] << " value " << index;
    }
  }
  // The Reverb's pre-delay in each of its modes (the rows above hear the Plate).
  const char* modes[] = {"Hall", "Plate", "Room"};
  for (int mode = 0; mode < 3; ++mode) {
    const Steps s = measure(*rack, kFxReverb, 1, mode / 2.0);
    const double own = std::max(s.before, s.after);
    std::printf("Reverb %-5s pre-delay: own %.4f, at the change %.4f (x%.2f)\n", modes[mode], own, s.atChange,
                s.atChange / own);
    EXPECT_LE(s.atChange, 2.0 * own) << "Reverb " << modes[mode] << " pre-delay";
  }
}

} // namespace
} // namespace cv9::dsp::test
