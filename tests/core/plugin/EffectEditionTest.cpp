// The effect-only edition's audio path: the input through the rack and the output stage at any
// block size, and the floating-point mode inside the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "params/ParamIndex.h"
#include "tests/core/plugin/BlockSizeRender.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

static_assert(kCorvel9FxEdition, "this program tests the effect-only edition");

using Host = PluginHost<Corvel9>;

std::array<std::vector<double>, 2> Noise(int frames)
{
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::array<std::vector<double>, 2> noise;
  for (auto& channel : noise) {
    channel.resize(static_cast<std::size_t>(frames));
    for (double& x : channel)
      x = dist(rng);
  }
  return noise;
}

TEST(Corvel9EffectEdition, BlockSizeDoesNotChangeTheOutput)
{
  constexpr int kFrames = 9600;
  constexpr int kSwitch = 4800;
  const auto input = Noise(kFrames);
  const FrameEvent events[] = {{1920, 0xB0, 7, 90}};
  std::array<std::vector<double>, 2> reference;
  for (int block : {1, 64, 480}) {
    Host host(48000.0, 480);
    LoadBusyChain(host);
    const auto out = RenderInBlocks(host, kFrames, block, events, &input, kSwitch);
    if (block == 1) {
      reference = out;
      ASSERT_GT(Rms(out[1], kSwitch), 0.01);
      continue;
    }
    ExpectSameAsOneFrameBlocks(out, reference, block);
  }
}

#if defined(__x86_64__)
// An input of denormal numbers through an empty rack: with flush-to-zero and denormals-are-zero
// in force during the block, nothing but zeros comes out (without them the DC blocker's tail
// would stay denormal for a long time).
TEST(Corvel9EffectEdition, DenormalsAreFlushedDuringTheBlock)
{
  Host host(48000.0, 64);
  for (int s = 0; s < kNumFxSlots; ++s)
    host.SetPlain(FxTypeParam(s), 0);
  host.SetPlain(kParamMaster, 0.0);
  for (int b = 0; b < 20; ++b) // past the start-up duck
    host.Process(64);
  std::vector<double> tiny(64, 1e-310);
  ASSERT_EQ(std::fpclassify(tiny[0]), FP_SUBNORMAL);
  const std::vector<std::span<double>> inputs{tiny, tiny};
  const unsigned original = _mm_getcsr();
  _mm_setcsr(original & ~0x8040u);
  const auto& out = host.Process(64, {}, {}, {}, inputs);
  _mm_setcsr(original);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(out[c][i], 0.0) << c << "/" << i;
}
#endif

} // namespace
} // namespace cv9::test
