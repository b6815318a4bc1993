// Both bundles at every host rate from 8 kHz to 384 kHz (the low ones are where a filter corner
// does not fit the internal rate), at every oversampling factor (switched by the host's parameter
// point, as automation would): the output stays finite and below +6 dBFS.
#include <cmath>
#include <string>

#include "params/ParamIndex.h"
#include "tests/formats/vst3/Corvel9Vst3TestSupport.h"

namespace cv9::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct Edition {
  const char* name;
  std::string (*binary)();
  bool takesInput;
};

// Each edition is tried at each of the 14 rates in a fresh hosted instance with 256-sample blocks.
// The oversampling factors then follow one another on that same instance, and each factor round
// starts with the parameter point and a four-note chord in its first block.
TEST(Corvel9Vst3, BothEditionsStayFiniteAtEveryRateAndFactor)
{
  // +6 dB as a linear amplitude: 10^(6/20) ≈ 1.9953.
  constexpr double kPlus6Dbfs = 1.9952623149688795;
  constexpr int kBlock = 256;
  const Edition editions[] = {{"instrument", InstrumentBinary, false}, {"effect-only", FxBinary, true}};
  for (const Edition& edition : editions) {
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0,
                        176400.0, 192000.0, 352800.0, 384000.0}) {
      HostedCorvel9 h(edition.binary());
      ASSERT_TRUE(h.plug.Ok()) << edition.name;
      ASSERT_EQ(h.plug.Setup(rate, kBlock, false), kResultOk);
      std::vector<std::vector<double>> input(2, std::vector<double>(kBlock));
      // The seed starts over for each rate, so every rate hears the same noise sequence, which
      // continues across its three factor rounds.
      std::uint32_t seed = 99u;
      for (double factor : {0.0, 0.5, 1.0}) { // 1x, 2x, 4x
        iplug::test::TestParameterChanges changes;
        changes.Add(kParamOversampling, 0, factor);
        iplug::test::TestEventList chord;
        for (int note : {48, 60, 64, 67})
          chord.AddNoteOn(0, 0, note, 0.9f);
        double peak = 0.0;
        bool finite = true;
        // Each round covers about 0.1 s, and the integer division drops any part block. At 8000 Hz
        // that is 800 / 256 = 3 blocks; at 384000 Hz it is 38400 / 256 = 150.
        const int blocks = static_cast<int>(0.1 * rate) / kBlock;
        for (int b = 0; b < blocks; ++b) {
          for (int i = 0; i < kBlock; ++i) {
            // A 32-bit linear congruential step. Its top 24 bits over 2^24 give [0, 1), and
            // subtracting 0.5 gives noise in [-0.5, 0.5). The right channel is the left negated.
            seed = seed * 1664525u + 1013904223u;
            input[0][static_cast<std::size_t>(i)] = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
            input[1][static_cast<std::size_t>(i)] = -input[0][static_cast<std::size_t>(i)];
          }
          ASSERT_EQ(h.plug.Process(kBlock, b == 0 ? &chord : nullptr, b == 0 ? &changes : nullptr,
                                   edition.takesInput ? &input : nullptr),
                    kResultOk);
          for (const auto& channel : h.plug.Out())
            for (double s : channel) {
              finite = finite && std::isfinite(s);
              peak = std::max(peak, std::fabs(s));
            }
        }
        const std::string where = std::string(edition.name) + " at " + std::to_string(static_cast<int>(rate)) +
                                  " Hz, oversampling " + std::to_string(factor);
        EXPECT_TRUE(finite) << where;
        EXPECT_LT(peak, kPlus6Dbfs) << where;
        // The lower bound keeps a silent output from passing the ceiling check.
        EXPECT_GT(peak, 1e-3) << where << ": silent";
      }
    }
  }
}

} // namespace
} // namespace cv9::test
