// The descriptor table and ParamNormalizedToValue: golden plain values per curve kind and block.
#include "params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using cv9::GetParamDescriptor;
using cv9::ParamNormalizedToValue;

// Relative tolerance for curve results: the last digits depend on the maths library.
constexpr double kRel = 1e-12;

// N2VCase holds one lookup: a parameter index, the normalized input, the plain value expected and
// a label for failures.
struct N2VCase {
  std::int32_t index;
  double normalized;
  double expected;
  const char* what;
};

TEST(ParamNormalizedToValue, GoldenValues)
{
  // Stepped entries round half away from zero: sync division gives 21 × 0.5 = 10.5, which becomes
  // 11. The indexes -1 and 378 fall outside the table and give 0.
  const N2VCase cases[] = {
      {3, 0.5, 2.0, "Key Mode: 1.5 rounds half away from zero"},
      {3, 0.49, 1.0, "Key Mode just below the half"},
      {378, 0.5, 0.0, "index past the table"},
      {-1, 0.5, 0.0, "negative index"},
      {29, -0.2, 5.0, "VCF Cutoff below 0 acts as 0"},
      {29, 1.3, 30000.0, "VCF Cutoff above 1 acts as 1"},
      {29, 0.0, 5.0, "VCF Cutoff at 0"},
      {29, 0.5, 548.75, "VCF Cutoff at 0.5"},
      {78, 1.0, 30000.0, "Lower VCF Cutoff at 1"},
      {29, 0.05, 7.9370052598409959, "VCF Cutoff inside its first, 15-point-wide segment"},
      {38, 0.0, 2.5312, "ENV1 Attack at 0"},
      {38, 1.0, 20352.0833, "ENV1 Attack at 1, inside the range 2..20352.1"},
      {10, 0.5, 28.0, "Portamento at 0.5"},
      {10, 0.75, 270.5, "Portamento at 0.75"},
      {174, 1.0, 2645.0, "Lower Portamento at 1"},
      {15, 0.0, 0.016, "LFO2 Rate at 0"},
      {15, 0.5, 3.8969912792330068, "LFO2 Rate at 0.5: 0.016 * 1000^(0.5^0.33)"},
      {179, 1.0, 16.0, "Lower LFO2 Rate at 1"},
      {55, 0.0, 50.0, "Pulse Width at 0"},
      {104, 1.0, 0.0, "Lower Pulse Width at 1"},
      {28, 0.62, 564.04628957664431, "HPF Cutoff between 527.2 and 624.2, geometric"},
      {28, 0.05, 20.0, "HPF Cutoff on its flat start"},
      {50, 0.05, 0.02596150997149434, "LFO Rate in its 10-point-wide first segment: 0.02 * (0.0337 / 0.02)^0.5"},
      {1, 0.5, 0.0, "Tune at the centre"},
      {189, 0.0, -1.0, "CC map: no controller"},
      {189, 0.05, 5.4000000000000004, "CC map is linear, not stepped"},
      {377, 1.0, 127.0, "last CC-map parameter"},
      {0, 0.6, -12.0, "Master"},
      {5, 0.525, 0.507, "Balance interpolates at x itself"},
      {40, 0.5, 0.356732, "ENV1 Sustain, unit table"},
      {36, 0.0, 0.039865, "VCA Level never reaches 0"},
      {26, 0.5, 0.0, "VCO2 Fine centre"},
      {26, 0.0, -49.862823, "VCO2 Fine bottom, inside the range -50..50"},
      {63, 0.025, 0.0, "Dynamics Time flat start"},
      {33, 1.0, 9.1168, "VCF Env Amount top"},
      {39, 1.0, 9775.0104, "ENV1 Decay top, ENV1 table"},
      {45, 1.0, 19744.8125, "ENV2 Decay top, ENV2 table"},
      {182, 0.5, 11.0, "sync division: 21 * 0.5 = 10.5 rounds up"},
      {117, 1.0, 15.0, "FX 1 Type top (reserved)"},
      {118, 0.3, 0.3, "FX 1 P0 linear"},
  };
  for (const auto& c : cases) {
    const double got = ParamNormalizedToValue(c.index, c.normalized);
    // The tolerance is absolute 1e-12 for values up to 1 and relative above that, so 30000 allows
    // 3e-8.
    EXPECT_NEAR(got, c.expected, kRel * std::max(1.0, std::abs(c.expected))) << c.what;
  }
}

TEST(ParamNormalizedToValue, SteppedParametersGiveWholeSteps)
{
  // Key Mode at k / 20: 0 for k <= 3, 1 for 4..9, 2 for 10..16, 3 for 17..20.
  for (int k = 0; k <= 20; ++k) {
    // The pattern matches rounding k/20 × 3: k = 10 gives 1.5, which rounds to 2, and k = 17 gives
    // 2.55, which rounds to 3.
    const int expected = k <= 3 ? 0 : k <= 9 ? 1 : k <= 16 ? 2 : 3;
    EXPECT_EQ(ParamNormalizedToValue(3, k / 20.0), expected) << "k = " << k;
  }
}

TEST(GetParamDescriptor, OutOfRangeIndexesGetTheAllZeroDescriptor)
{
  // 378 is one past the last CC-map parameter at 377, and 100000 checks an index far out of range.
  for (std::int32_t index : {-1, 378, 100000}) {
    const cv9::ParamDescriptor& d = GetParamDescriptor(index);
    EXPECT_EQ(d.min, 0.0);
    EXPECT_EQ(d.max, 0.0);
    EXPECT_EQ(d.defaultValue, 0.0);
    EXPECT_EQ(d.exponent, 0.0);
    EXPECT_FALSE(d.stepped);
    EXPECT_EQ(d.stepCount, 0);
    EXPECT_FALSE(d.exponential);
    // A null curve here means a caller must not assume that every descriptor has a callable curve.
    EXPECT_EQ(d.curve, nullptr);
  }
}

// stepped is not stored per case; the check below derives it from stepCount > 0.
struct DescriptorCase {
  std::int32_t index;
  double min, max, def;
  int stepCount; // 0: continuous
  cv9::ParamCurveFn curve;
};

TEST(GetParamDescriptor, RowsOfEveryBlock)
{
  using namespace cv9;
  // For each stepped row the count equals max − min + 1; for example, {6, 0, 4, 2, 5} gives 5
  // steps for 0..4.
  const DescriptorCase cases[] = {
      {0, -30, 0, -12, 0, nullptr},
      {4, 21, 108, 60, 0, nullptr},
      {5, 0, 1, 0.5, 0, BalanceParamCurve},
      {6, 0, 4, 2, 5, nullptr},
      {7, 0, 4, 3, 5, nullptr},
      {10, 0, 2645, 0, 0, GlideTimeParamCurve},
      {11, 0, 12.5, 2, 0, nullptr},
      {179, 0.016, 16, 1, 0, Lfo2RateParamCurve},
      {180, 0, 1, 0, 2, nullptr},
      {17, 0, 1, 0, 2, nullptr},
      {24, 0, 6, 3, 7, nullptr},
      {26, -50, 50, 0, 0, Vco2FineParamCurve},
      {28, 20, 1550, 30, 0, HpfCutoffParamCurve},
      {29, 5, 30000, 4000, 0, VcfCutoffParamCurve},
      {38, 2, 20352.1, 10, 0, EnvAttackParamCurve},
      {39, 0.1, 10000, 200, 0, Env1DecayParamCurve},
      {45, 0.1, 20000, 200, 0, Env2DecayParamCurve},
      {47, 0.1, 20000, 300, 0, Env2ReleaseParamCurve},
      {50, 0.02, 65.11, 5, 0, Lfo1RateParamCurve},
      {54, 0, 24.06, 0, 0, VcoModEnvParamCurve},
      {57, 0, 2, 1, 3, nullptr},
      {64, 0, 1, 0.7, 0, nullptr},
      {65, 0, 1, 0, 2, nullptr},
      {66, 0, 1, 0, 2, nullptr},
      {78, 5, 30000, 4000, 0, VcfCutoffParamCurve},
      {114, 0, 1, 0, 2, nullptr},
      {115, 0, 2, 0, 3, nullptr},
      {116, 0, 4, 0, 5, nullptr},
      {153, 0, 15, 0, 16, nullptr},
      {161, 0, 1, 0, 0, nullptr},
      {162, 0, 1, 0, 2, nullptr},
      {167, 0, 1, 0, 2, nullptr},
      {168, -12, 12, 0, 0, nullptr},
      {169, 0, 1, 0, 2, nullptr},
      {187, 0, 1, 0, 2, nullptr},
      {188, 0, 21, 8, 22, nullptr},
      {189, -1, 127, -1, 0, nullptr},
      {377, -1, 127, -1, 0, nullptr},
  };
  for (const auto& c : cases) {
    const ParamDescriptor& d = GetParamDescriptor(c.index);
    EXPECT_EQ(d.min, c.min) << c.index;
    EXPECT_EQ(d.max, c.max) << c.index;
    EXPECT_EQ(d.defaultValue, c.def) << c.index;
    // A continuous row must have stepCount 0 and stepped false together.
    EXPECT_EQ(d.stepped, c.stepCount > 0) << c.index;
    EXPECT_EQ(d.stepCount, c.stepCount) << c.index;
    EXPECT_EQ(d.curve, c.curve) << c.index;
  }
}

// Properties every descriptor must have: linear unless it has a curve, defaults inside the range,
// stepped ranges that match their step counts.
TEST(GetParamDescriptor, EveryDescriptorIsConsistent)
{
  cv9::InitParamDescriptors();
  // The second call checks that initialising again leaves every descriptor as it was.
  cv9::InitParamDescriptors(); // a second call changes nothing
  for (std::int32_t i = 0; i < cv9::kNumParams; ++i) {
    const cv9::ParamDescriptor& d = GetParamDescriptor(i);
    // Every descriptor is expected to be linear here, with exponent 1 and not exponential, so any
    // shaping comes only from the curve function.
    EXPECT_EQ(d.exponent, 1.0) << i;
    EXPECT_FALSE(d.exponential) << i;
    EXPECT_LT(d.min, d.max) << i;
    EXPECT_GE(d.defaultValue, d.min) << i;
    EXPECT_LE(d.defaultValue, d.max) << i;
    if (d.stepped) {
      EXPECT_EQ(d.min, 0.0) << i;
      // A stepped range runs from 0 to stepCount − 1; for example, index 188 has 22 steps and a
      // maximum of 21.
      EXPECT_EQ(d.max, d.stepCount - 1.0) << i;
      EXPECT_EQ(d.curve, nullptr) << i;
    }
  }
}

TEST(ParamDefaultNormalized, ReproducesEverySoundParametersDefault)
{
  // Engine tests and benchmarks set the engines up with these values, as the plug-in does with its
  // parameters' defaults.
  for (std::int32_t i = 0; i < cv9::kNumSoundParams; ++i) {
    const double expected = GetParamDescriptor(i).defaultValue;
    // The tolerance is relative 1e-6, so a default of 4000 may miss by 0.004.
    EXPECT_NEAR(ParamNormalizedToValue(i, cv9::ParamDefaultNormalized(i)), expected,
                1e-6 * std::max(1.0, std::fabs(expected)))
        << "parameter " << i;
  }
}

} // namespace
