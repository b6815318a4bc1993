// Audio-thread rules for the engines: no allocation while playing and rendering, and a release tail
// that ends in exact silence under flush-to-zero.
#include "engine/NoiseSource.h"
#include "engine/ToneEngine.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/AllocationHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cv9::dsp;

TEST(EngineRealtime, PlayingAndRenderingNeverAllocate)
{
  auto upper = std::make_unique<ToneEngine>();
  auto lower = std::make_unique<ToneEngine>();
  lower->setLowerTone(true);
  NoiseSource noise;
  upper->prepare(96000.0);
  lower->prepare(96000.0);
  noise.prepare(96000.0);
  lower->applyToneParameter(74, 25, 1.0); // lower VCO2 Noise
  upper->applyPatchParameter(7, 7, 0.5);  // Unison-2
  cv9::test::FlushToZeroScope ftz;
  cv9::test::ScopedAllocationCounter counter;
  double sum = 0.0;
  for (int block = 0; block < 200; ++block) {
    if (block % 10 == 0) {
      upper->noteOn(48 + block / 10, 0.9);
      lower->noteOn(60 + block / 10, 0.5);
      upper->applyToneParameter(29, 29, 0.3 + block * 0.002);
      upper->setSustainPedal(block % 20 == 0);
      lower->setHoldMode(block % 30 == 0 ? 1 : 0);
    }
    if (block % 10 == 5) {
      upper->noteOff(48 + block / 10);
      lower->noteOff(60 + block / 10);
    }
    if (block == 150) {
      upper->allNotesOff();
      lower->setPolyphony(12);
    }
    for (int i = 0; i < 64; ++i) {
      const double n = noise.tick();
      sum += upper->renderSample(n) + lower->renderSample(n);
    }
  }
  EXPECT_EQ(counter.Allocations(), 0u);
  EXPECT_TRUE(std::isfinite(sum));
}

TEST(EngineRealtime, ReleaseTailEndsInSilence)
{
  // A long release at high resonance (30 s of tail): the voices end, the output filter's states flush
  // to zero, and the last second is exact silence, so nothing keeps running on denormal values.
  auto engine = std::make_unique<ToneEngine>();
  engine->prepare(48000.0);
  engine->applyToneParameter(30, 30, 0.95); // resonance
  engine->applyToneParameter(47, 47, 0.75); // ENV2 release about 3 s
  cv9::test::FlushToZeroScope ftz;
  engine->noteOn(36, 1.0);
  engine->noteOn(43, 1.0);
  for (int i = 0; i < 48000; ++i)
    engine->renderSample(0.0);
  engine->noteOff(36);
  engine->noteOff(43);
  double last = 0.0;
  for (int i = 0; i < 48000 * 30; ++i) {
    const double y = engine->renderSample(0.0);
    ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << "sample " << i;
    if (i >= 48000 * 29)
      last = std::max(last, std::fabs(y));
  }
  EXPECT_EQ(engine->activeVoiceCount(), 0);
  EXPECT_EQ(last, 0.0);
}
