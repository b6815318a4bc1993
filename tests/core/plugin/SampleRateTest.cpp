// Finite, bounded sound at every host rate, oversampling factor and extreme parameter value (this
// file is compiled once per edition): the instrument plays a chord, the effect-only edition runs
// loud noise through its rack, both through the plug-in's own audio path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<Corvel9>;
using iplug::test::HostMidi;

// Every rate a host may run at, from 8 kHz to 384 kHz.
constexpr double kRates[] = {8000.0,  11025.0, 16000.0, 22050.0,  24000.0,  32000.0,  44100.0,
                             48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0};

constexpr int kBlock = 256;

struct Measured {
  bool finite = true;
  double peak = 0.0;
};

// Renders frames (whole blocks) of a C-major chord struck at the first frame and released in the
// last block, with noise at -6 dBFS peak on both inputs (the instrument has none and the effect-only
// edition ignores the notes' sound). Parameter changes made before the call take effect at the
// first block, as the host's would.
Measured Render(Host& host, long long frames)
{
  const HostMidi on[] = {{0, 0x90, 48, 112}, {0, 0x90, 60, 112}, {0, 0x90, 64, 112}, {0, 0x90, 67, 112}};
  const HostMidi off[] = {{0, 0x80, 48, 0}, {0, 0x80, 60, 0}, {0, 0x80, 64, 0}, {0, 0x80, 67, 0}};
  std::vector<iplug::sample> left(kBlock), right(kBlock);
  std::uint32_t seed = 12345u;
  Measured m;
  for (long long done = 0; done < frames; done += kBlock) {
    for (int i = 0; i < kBlock; ++i) {
      seed = seed * 1664525u + 1013904223u;
      left[static_cast<std::size_t>(i)] = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
      right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)];
    }
    const std::span<iplug::sample> inputs[] = {left, right};
    std::span<const HostMidi> midi;
    if (done == 0)
      midi = on;
    else if (done + kBlock >= frames)
      midi = off;
    const auto& out = host.Process(kBlock, midi, {}, {}, inputs);
    for (const auto& channel : out)
      for (int i = 0; i < kBlock; ++i) {
        const double s = channel[static_cast<std::size_t>(i)];
        m.finite = m.finite && std::isfinite(s);
        m.peak = std::max(m.peak, std::fabs(s));
      }
  }
  return m;
}

TEST(Corvel9SampleRates, DefaultPatchIsFiniteAndBelowPlus6DbfsAtEveryRateAndFactor)
{
  // +6 dBFS: the default patch (master at -12 dB) stays well below it; the fault it guards against
  // is a filter that cannot hold its corner at the internal rate and runs away to +40 dBFS, then NaN.
  constexpr double kPlus6Dbfs = 1.9952623149688795;
  for (double rate : kRates) {
    // One instance per rate (making one costs more than the renders); the factor changes as the
    // host's automation changes it, at the next block.
    Host host(rate, kBlock);
    for (int factorChoice = 0; factorChoice < 3; ++factorChoice) {
      host.SetPlain(kParamOversampling, factorChoice);
      const Measured m = Render(host, std::llround(0.1 * rate));
      const std::string where =
          std::to_string(static_cast<int>(rate)) + " Hz at " + std::to_string(1 << factorChoice) + "x";
      EXPECT_TRUE(m.finite) << where;
      EXPECT_LT(m.peak, kPlus6Dbfs) << where;
      EXPECT_GT(m.peak, 1e-3) << where << ": silent";
    }
  }
}

TEST(Corvel9SampleRates, EverySoundParameterAtItsEndsIsFiniteAtALowAndAHighRate)
{
  // One parameter at a time at normalized 0 and 1, the others at their defaults, changed between
  // renders as automation would change it. 4096 frames (half a second at 8 kHz, 11 ms at 384 kHz)
  // are enough for a filter that cannot hold its corner to run away. The bound is loose (master
  // and patch volume at their tops add gain on purpose): it catches a runaway filter, which
  // reaches +40 dBFS before it turns into NaN.
  constexpr double kPlus24Dbfs = 15.848931924611133;
  for (double rate : {8000.0, 384000.0}) {
    Host host(rate, kBlock);
    for (int p = 0; p < kNumSoundParams; ++p) {
      const double before = host.P().GetParam(p)->GetNormalized();
      for (double normalized : {0.0, 1.0}) {
        host.P().SetParameterValue(p, normalized);
        const Measured m = Render(host, 4096);
        const std::string where = "parameter " + std::to_string(p) + " at " + std::to_string(normalized) + ", " +
                                  std::to_string(static_cast<int>(rate)) + " Hz";
        ASSERT_TRUE(m.finite) << where;
        EXPECT_LT(m.peak, kPlus24Dbfs) << where;
      }
      host.P().SetParameterValue(p, before);
    }
  }
}

} // namespace
} // namespace cv9::test
