// Effects that work a run of frames at a time (reverb cores, phaser, digital chorus, compressor,
// pitch chorus) give bit for bit what they give one frame at a time, whatever the block sizes.
#include "fx/dsp/EffectType.h"
#include "fx/dsp/EffectFactory.h"

#include "tests/fx/dsp/FxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace cv9::dsp::test {
namespace {

struct Switch {
  int frame; // applied before this frame, at a block start in both runs
  int index;
  double value;
};

struct Case {
  const char* name;
  int type;
  std::vector<std::pair<int, double>> values;
  std::vector<Switch> switches;
};

// Block sizes cycled through: single frames, the host's 64, odd sizes that split the effects'
// runs, and blocks longer than a run.
constexpr int kBlockSizes[] = {64, 1, 37, 200, 3, 64, 1000, 5};

void applySwitches(EffectBase& e, const std::vector<Switch>& switches, int from, int to)
{
  for (const Switch& s : switches) {
    if (s.frame >= from && s.frame < to)
      e.setParam(s.index, s.value);
  }
}

TEST(BlockProcessing, BlocksGiveTheFrameByFrameResult)
{
  ScopedFlushDenormals ftz;
  const std::vector<Case> cases = {
      // Mode switches land mid-fade (2400 samples at 48 kHz) and back before the fade ends.
      {"Reverb",
       kFxReverb,
       {{0, 0.0}, {1, 0.05}, {2, 0.8}, {3, 0.3}, {4, 0.9}, {5, 0.7}, {6, 0.6}, {7, 0.5}},
       {{9000, 0, 1.0}, {10000, 0, 0.0}, {30000, 0, 0.5}, {40000, 0, 1.0}}},
      {"Room", kFxReverb, {{0, 1.0}, {2, 1.0}, {3, 0.0}, {7, 1.0}}, {}},
      {"Phaser",
       kFxPhaser,
       {{0, 0.9}, {1, 1.0}, {2, 0.9}, {3, 1.0}, {4, 0.7}, {6, 0.6}, {7, 0.8}},
       {{20000, 5, 1.0}, {50000, 3, 0.0}}},
      {"DigitalChorus 4 voices",
       kFxDigitalChorus,
       {{0, 0.9}, {1, 1.0}, {3, 0.9}, {4, 0.6}, {5, 1.0}, {6, 1.0}},
       {{30000, 5, 0.5}}},
      {"DigitalChorus 1 voice", kFxDigitalChorus, {{0, 0.3}, {1, 0.4}, {3, 0.5}, {4, 1.0}, {5, 0.0}}, {}},
      {"Compressor Opto",
       kFxCompressor,
       {{0, 0.5}, {1, 0.8}, {2, 0.1}, {3, 0.2}, {5, 1.0 / 3}, {6, 0.3}},
       {{25000, 5, 2.0 / 3}, {50000, 5, 1.0}}},
      // Deepest modulation: at 500 kHz it reaches nearer than one sample, and frames run singly.
      {"PitchChorus",
       kFxPitchChorus,
       {{0, 1.0}, {1, 0.0}, {2, 0.0}, {3, 0.01}, {4, 1.0}, {5, 1.0}, {6, 1.0}, {7, 0.8}},
       {{20000, 0, 0.0}, {40000, 1, 1.0}}},
  };
  // 1 kHz shortens the reverb networks' runs to a few frames; at 384 kHz the Hall's taps reach
  // almost round its lines.
  for (const double rate : {1000.0, 48000.0, 384000.0, 500000.0}) {
    const int frames = 60000;
    const auto inL = noise(frames, 11);
    const auto inR = noise(frames, 12, 0.5);
    for (const Case& c : cases) {
      const auto effectA = dsp::makeEffect(c.type);
      const auto effectB = dsp::makeEffect(c.type);
      EffectBase* single = effectA.get();
      EffectBase* blocks = effectB.get();
      for (EffectBase* e : {single, blocks}) {
        e->prepare(rate);
        for (const auto& [index, value] : c.values)
          e->setParam(index, value);
      }

      Stereo a{inL, inR}, b{inL, inR};
      int done = 0;
      for (int n = 0; done < frames; ++n) {
        const int size = std::min(kBlockSizes[n % std::size(kBlockSizes)], frames - done);
        applySwitches(*single, c.switches, done, done + size);
        applySwitches(*blocks, c.switches, done, done + size);
        for (int i = done; i < done + size; ++i)
          single->process(a.left[i], a.right[i]);
        blocks->processBlock(b.left.data() + done, b.right.data() + done, size);
        done += size;
      }
      for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(a.left[i], b.left[i]) << c.name << " at " << rate << " Hz, frame " << i;
        ASSERT_EQ(a.right[i], b.right[i]) << c.name << " at " << rate << " Hz, frame " << i;
      }
    }
  }
}

} // namespace
} // namespace cv9::dsp::test
