// Properties every effect shares: finite output inside its lines at any sample rate and setting,
// and a reset that leaves nothing of what came before.
#include "fx/dsp/EffectFactory.h"
#include "fx/dsp/EffectType.h"
#include "tests/fx/dsp/FxTestSupport.h"

#include <gtest/gtest.h>

namespace cv9::dsp::test {
namespace {

TEST(Effects, StayFiniteAtExtremeRatesAndSettings)
{
  // Very low and very high rates push every length and read distance to its clamp.
  ScopedFlushDenormals ftz;
  const auto in = noise(20000, 51);
  for (double rate : {1.0, 8000.0, 44100.0, 192000.0, 700000.0}) {
    for (double value : {0.0, 0.5, 1.0}) {
      for (int type = kFxSynthChorus; type <= kFxPitchChorus; ++type) {
        const auto effect = dsp::makeEffect(type);
        EffectBase* e = effect.get();
        e->prepare(rate);
        for (int i = 0; i < 8; ++i)
          e->setParam(i, value);
        for (double x : in) {
          double l = x, r = -0.5 * x;
          e->process(l, r);
          ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << "type " << type << " at " << rate << " Hz";
        }
      }
    }
  }
}

TEST(Effects, ResetLeavesNoTraceOfEarlierInput)
{
  // Two instances hear different noise, are reset and then hear the same signal: the outputs must
  // match bit for bit (resets clear only what can be read before it is rewritten). A reverb
  // pre-delay lengthened after the reset reads further back than the reset cleared.
  ScopedFlushDenormals ftz;
  struct Case {
    int type;
    Params before;
    Params after;
  };
  const Case cases[] = {
      {kFxSynthChorus, {{3, 1.0}}, {}},
      {kFxStudioChorus, {}, {}},
      {kFxDigitalChorus, {{1, 1.0}, {3, 1.0}, {4, 1.0}, {5, 1.0}}, {}},
      {kFxDelay, {{4, 0.9}, {7, 1.0}}, {{0, 1.0}, {2, 1.0}}},
      {kFxPhaser, {{2, 1.0}, {6, 1.0}}, {}},
      {kFxFlanger, {{2, 1.0}, {5, 1.0}}, {}},
      {kFxEQ, {{0, 1.0}, {2, 0.0}}, {}},
      {kFxCompressor, {{0, 0.5}, {1, 1.0}, {5, 1.0 / 3.0}}, {}},
      {kFxReverb, {{0, 0.0}, {2, 1.0}, {7, 1.0}}, {{1, 1.0}}},
      {kFxReverb, {{0, 0.5}, {2, 1.0}, {7, 1.0}}, {{1, 0.5}}},
      {kFxReverb, {{0, 1.0}, {2, 1.0}, {7, 1.0}}, {{0, 0.0}}},
      {kFxPitchChorus, {{0, 1.0}, {2, 1.0}, {6, 1.0}, {7, 1.0}}, {}},
  };
  const auto signal = impulse(30000);
  for (double rate : {48000.0, 1000.0}) {
    for (const Case& c : cases) {
      Stereo outs[2];
      for (int k = 0; k < 2; ++k) {
        const auto effect = dsp::makeEffect(c.type);
        EffectBase* e = effect.get();
        e->prepare(rate);
        for (const auto& [i, v] : c.before)
          e->setParam(i, v);
        run(*e, noise(70000, 60 + k));
        e->reset();
        for (const auto& [i, v] : c.after)
          e->setParam(i, v);
        outs[k] = run(*e, signal);
      }
      EXPECT_EQ(outs[0].left, outs[1].left) << "type " << c.type << " at " << rate;
      EXPECT_EQ(outs[0].right, outs[1].right) << "type " << c.type << " at " << rate;
    }
  }
}

} // namespace
} // namespace cv9::dsp::test
