// Breakpoint tables, the envelope-time curves and the inverse curves.
#include "params/ParamCurves.h"
#include "params/ParamInverses.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <span>

namespace {

using namespace cv9;

// NamedTable pairs a printable name with a view over one breakpoint table, so a failure in the
// loop below names the table that broke.
struct NamedTable {
  const char* name;
  std::span<const ParamPoint> points;
};

// Only the tables listed here get the rising-x, non-falling-y and fixed-end checks.
const NamedTable kTables[] = {
    {"kBalancePoints", kBalancePoints},           {"kDynamicsTimePoints", kDynamicsTimePoints},
    {"kEnvAttackPoints", kEnvAttackPoints},       {"kEnv1DecayPoints", kEnv1DecayPoints},
    {"kEnv1ReleasePoints", kEnv1ReleasePoints},   {"kEnv2DecayPoints", kEnv2DecayPoints},
    {"kEnv2ReleasePoints", kEnv2ReleasePoints},   {"kEnvSustainPoints", kEnvSustainPoints},
    {"kHpfCutoffPoints", kHpfCutoffPoints},       {"kLfo1DelayPoints", kLfo1DelayPoints},
    {"kLfo1RatePoints", kLfo1RatePoints},         {"kPwmAmountPoints", kPwmAmountPoints},
    {"kVcaLevelPoints", kVcaLevelPoints},         {"kVcaLfoAmountPoints", kVcaLfoAmountPoints},
    {"kVcfEnvAmountPoints", kVcfEnvAmountPoints}, {"kVcfLfoAmountPoints", kVcfLfoAmountPoints},
    {"kVco2FinePoints", kVco2FinePoints},         {"kVcoModEnvPoints", kVcoModEnvPoints},
    {"kVcoModLfoPoints", kVcoModLfoPoints},       {"kVcfCutoffPoints", kVcfCutoffPoints},
    {"kGlideTimePoints", kGlideTimePoints},
};

// The inverses find "the first point whose y reaches v", which is only the right segment when y never
// falls; the interpolation needs x to rise strictly. Both ends of every table are fixed.
TEST(BreakpointTables, XRisesYNeverFallsAndTheEndsAreFixed)
{
  for (const auto& t : kTables) {
    // A table's last x chooses which end is expected: a table ending at exactly 1.0 passes as a
    // unit table, and any other table must end at 100.
    const bool unitX = t.points.back().x == 1.0;
    EXPECT_EQ(t.points.front().x, 0.0) << t.name;
    EXPECT_EQ(t.points.back().x, unitX ? 1.0 : 100.0) << t.name;
    // Starting at 1 compares each point with the one before it. A strict rise on x keeps the
    // interpolation's division nonzero, while equal y values are allowed, so flat runs pass.
    for (std::size_t i = 1; i < t.points.size(); ++i) {
      EXPECT_GT(t.points[i].x, t.points[i - 1].x) << t.name << " point " << i;
      EXPECT_GE(t.points[i].y, t.points[i - 1].y) << t.name << " point " << i;
    }
  }
  // These point counts are pinned, and the next test indexes kVcfCutoffLog2 by kVcfCutoffPoints'
  // size, so both arrays must keep the same length.
  EXPECT_EQ(kLfo1RatePoints.size(), 20u);
  EXPECT_EQ(kVcfCutoffPoints.size(), 19u);
  EXPECT_EQ(kGlideTimePoints.size(), 7u);
}

TEST(BreakpointTables, CutoffLog2HoldsTheLibraryLog2OfEveryFrequency)
{
  // EXPECT_EQ demands exact equality, so each stored value must match std::log2 of its frequency
  // on this maths library, not just come close.
  for (std::size_t i = 0; i < kVcfCutoffPoints.size(); ++i)
    EXPECT_EQ(kVcfCutoffLog2[i], std::log2(kVcfCutoffPoints[i].y)) << "point " << i;
}

// The tone engine's envelope times: decay and release read the ENV2 tables for both envelopes.
TEST(EnvelopeTimeCurves, AttackDecayReleaseReadTheirTables)
{
  // A plain function pointer accepts only captureless one-argument curves such as EnvAttackCurve.
  struct Case {
    double (*curve)(double);
    double x;
    double expected;
  };
  // The entry at x = -1 expects the x = 0 value, so inputs below 0 act as 0.
  const Case cases[] = {
      {EnvAttackCurve, 0.0, 2.5312},       {EnvAttackCurve, 1.0, 20352.0833},
      {EnvAttackCurve, -1.0, 2.5312},      {EnvDecayCurve, 0.0, 7.5},
      {EnvDecayCurve, 1.0, 19744.8125},    {EnvDecayCurve, 0.5, 388.8438},
      {EnvReleaseCurve, 0.0, 9.8125},      {EnvReleaseCurve, 1.0, 19191.2292},
      {EnvReleaseCurve, 0.525, 504.22395}, // halfway between 382.4167 and 626.0312
  };
  // The tolerance scales with the expected value: 1e-9 times 20352.0833 allows about 2e-5.
  for (const auto& c : cases)
    EXPECT_NEAR(c.curve(c.x), c.expected, 1e-9 * c.expected) << c.x;
}

TEST(ParamCurves, RangeKindsClampToTheGivenRangeAndUnitKindsIgnoreIt)
{
  // A range kind at 0 returns the given minimum, here -10.
  EXPECT_EQ(Vco2FineParamCurve(0.0, -10, 10), -10.0);
  // A range kind at 1 returns the given maximum, 100, whatever the table's own top is.
  EXPECT_EQ(EnvAttackParamCurve(1.0, 2, 100), 100.0);
  EXPECT_EQ(HpfCutoffParamCurve(0.0, 25, 1000), 25.0);
  EXPECT_EQ(GlideTimeParamCurve(1.0, 0, 1000), 1000.0);
  EXPECT_EQ(VcfCutoffCurve(0.0, 100, 1000), 100.0);
  EXPECT_EQ(VcfCutoffCurve(0.7, 0, 1000), 0.0) << "min not above 0 gives min";
  EXPECT_EQ(Lfo2RateParamCurve(0.7, 2, 1), 2.0) << "max not above min gives min";
  // Sustain returns 1.0 although the given maximum is 0.5, because unit kinds ignore the range.
  EXPECT_EQ(EnvSustainParamCurve(1.0, 0, 0.5), 1.0);
  // Pulse width at 0 gives 50 even though the given range is 0..10.
  EXPECT_EQ(PulseWidthParamCurve(0.0, 0, 10), 50.0);
}

TEST(ParamCurves, InterpolationUsesTheFirstPointReachingT)
{
  // A point exactly at t ends the segment: the value is that point's y, even before a jump.
  const std::array<ParamPoint, 4> steps = {{{0, 0}, {50, 1}, {50.5, 10}, {100, 10}}};
  // The point {50, 1} is the first whose x reaches t = 50, so the result is 1, not the 10 of the
  // jump just after it.
  EXPECT_EQ(InterpolatePoints(steps, 50), 1.0);
  // 25 lies halfway between (0, 0) and (50, 1), which gives 0.5.
  EXPECT_EQ(InterpolatePoints(steps, 25), 0.5);
  // Past the last x, the result is the last point's y.
  EXPECT_EQ(InterpolatePoints(steps, 150), 10.0) << "beyond the last point";
}

// std::function lets the lambdas call inverses with different argument lists through one
// signature. A tolerance of 0 demands an exact result.
struct InverseCase {
  const char* what;
  std::function<double()> inverse;
  double expected;
  double tolerance;
};

TEST(ParamInverses, GoldenValues)
{
  // Several entries mirror ParamDescriptorTest's forward values, so each pair round-trips: cutoff
  // 548.75 Hz gives 0.5, portamento 28 ms gives 0.5, HPF 564.046 Hz gives 0.62, and LFO2 3.897 Hz
  // gives 0.5.
  const InverseCase cases[] = {
      // Defaults of the shaped parameters (calculated from the tables).
      {"VCF Cutoff 4000 Hz", [] { return VcfCutoffInverse(4000); }, 0.7215047647, 1e-10},
      {"ENV1 Attack 10 ms", [] { return NearestPointInverse(kEnvAttackPoints, 10, 2, 20352.1); }, 0.1520558003, 1e-10},
      {"ENV1 Decay 200 ms", [] { return NearestPointInverse(kEnv1DecayPoints, 200, 0.1, 10000); }, 0.5105568363, 1e-10},
      {"ENV1 Release 300 ms", [] { return NearestPointInverse(kEnv1ReleasePoints, 300, 0.1, 10000); }, 0.5717286043,
       1e-10},
      {"HPF 30 Hz", [] { return GeometricTableInverse(kHpfCutoffPoints, 30, 20, 1550); }, 0.1981683976, 1e-10},
      {"LFO Rate 5 Hz", [] { return GeometricTableInverse(kLfo1RatePoints, 5, 0.02, 65.1064); }, 0.6724548843, 1e-10},
      {"Sustain 0.7", [] { return UnitTableInverse(kEnvSustainPoints, 0.7, 0, 1); }, 0.7681382530, 1e-10},
      {"LFO2 Rate 1 Hz", [] { return Lfo2RateInverse(1, 0.016, 16); }, 0.2112104217, 1e-10},
      // Cutoff inverse.
      {"VCF Cutoff 548.75 Hz", [] { return VcfCutoffInverse(548.75); }, 0.5, 1e-12},
      {"VCF Cutoff at the lowest point", [] { return VcfCutoffInverse(5); }, 0.0, 0},
      {"VCF Cutoff below the table", [] { return VcfCutoffInverse(1); }, 0.0, 0},
      {"VCF Cutoff at the top", [] { return VcfCutoffInverse(30000); }, 1.0, 0},
      {"VCF Cutoff 20 Hz", [] { return VcfCutoffInverse(20); }, 0.15, 1e-12},
      // Table inverse: flat runs resolve to the first point reaching the value.
      {"VCO Mod ENV1 0.0328 st", [] { return TableInverse(kVcoModEnvPoints, 0.0328, 0, 24.0573); }, 0.15, 1e-12},
      {"VCO Mod ENV1 0 st", [] { return TableInverse(kVcoModEnvPoints, 0, 0, 24.0573); }, 0.0, 0},
      {"LFO Delay 1010 ms", [] { return TableInverse(kLfo1DelayPoints, 1010, 0, 3955); }, 0.2, 1e-12},
      {"LFO Delay at the upper bound", [] { return TableInverse(kLfo1DelayPoints, 3955, 0, 3955); }, 1.0, 0},
      {"VCF LFO Amount 5.7 oct", [] { return TableInverse(kVcfLfoAmountPoints, 5.7, 0, 5.73); }, 0.95, 1e-12},
      // Unit inverse: v clamped to 0..1 first; bounds as given.
      {"VCA Level at its lower bound", [] { return UnitTableInverse(kVcaLevelPoints, 0.039865, 0.039865); }, 0.0, 0},
      {"VCA Level 0.04622", [] { return UnitTableInverse(kVcaLevelPoints, 0.04622, 0.039865); }, 0.05, 1e-12},
      {"VCA LFO Amount 0.611", [] { return UnitTableInverse(kVcaLfoAmountPoints, 0.611, 0); }, 0.45, 1e-12},
      {"PWM Amount past its table", [] { return UnitTableInverse(kPwmAmountPoints, 0.99, 0); }, 1.0, 0},
      {"Sustain above 1", [] { return UnitTableInverse(kEnvSustainPoints, 3, 0, 1); }, 1.0, 0},
      {"Sustain below 0", [] { return UnitTableInverse(kEnvSustainPoints, -3, 0, 1); }, 0.0, 0},
      // Geometric inverse.
      {"HPF 564.046 Hz", [] { return GeometricTableInverse(kHpfCutoffPoints, 564.04628957664431, 20, 1550); }, 0.62,
       1e-12},
      {"HPF at its lower bound", [] { return GeometricTableInverse(kHpfCutoffPoints, 20, 20, 1550); }, 0.0, 0},
      {"HPF at its upper bound", [] { return GeometricTableInverse(kHpfCutoffPoints, 1550, 20, 1550); }, 1.0, 0},
      // Nearest-point inverse: clamped to the range, then outside the table the nearest point wins.
      {"ENV1 Attack 1 ms", [] { return NearestPointInverse(kEnvAttackPoints, 1, 2, 20352.1); }, 0.0, 0},
      {"ENV1 Decay 0.1 ms", [] { return NearestPointInverse(kEnv1DecayPoints, 0.1, 0.1, 10000); }, 0.0, 0},
      {"ENV1 Decay 10000 ms", [] { return NearestPointInverse(kEnv1DecayPoints, 10000, 0.1, 10000); }, 1.0, 0},
      {"ENV2 Release 20000 ms", [] { return NearestPointInverse(kEnv2ReleasePoints, 20000, 0.1, 20000); }, 1.0, 0},
      // Balance, glide, LFO2, pulse width.
      {"Balance 0.5", [] { return BalanceInverse(0.5); }, 0.5, 1e-15},
      {"Balance 0.507", [] { return BalanceInverse(0.507); }, 0.525, 1e-12},
      {"Balance above 1", [] { return BalanceInverse(2); }, 1.0, 0},
      {"Portamento 28 ms", [] { return GlideTimeInverse(28, 0, 2645); }, 0.5, 1e-12},
      {"Portamento 270.5 ms", [] { return GlideTimeInverse(270.5, 0, 2645); }, 0.75, 1e-12},
      {"Portamento below 0", [] { return GlideTimeInverse(-5, 0, 2645); }, 0.0, 0},
      {"Portamento 2645 ms", [] { return GlideTimeInverse(2645, 0, 2645); }, 1.0, 0},
      {"LFO2 at its minimum", [] { return Lfo2RateInverse(0.016, 0.016, 16); }, 0.0, 0},
      {"LFO2 below its minimum", [] { return Lfo2RateInverse(0.001, 0.016, 16); }, 0.0, 0},
      {"LFO2 at its maximum", [] { return Lfo2RateInverse(16, 0.016, 16); }, 1.0, 0},
      {"LFO2 3.897 Hz", [] { return Lfo2RateInverse(3.8969912792330068, 0.016, 16); }, 0.5, 1e-12},
      {"LFO2 without a usable range", [] { return Lfo2RateInverse(5, 0, 16); }, 0.0, 0},
      {"Pulse Width 50", [] { return PulseWidthInverse(50); }, 0.0, 0},
      {"Pulse Width 0", [] { return PulseWidthInverse(0); }, 1.0, 0},
      {"Pulse Width 25", [] { return PulseWidthInverse(25); }, 0.5, 0},
      {"Pulse Width above 50", [] { return PulseWidthInverse(80); }, 0.0, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(c.inverse(), c.expected, c.tolerance) << c.what;
}

// Outside every segment, the nearest point decides and the earlier of two equally near points stays.
TEST(ParamInverses, NearestPointTieKeepsTheEarlierPoint)
{
  // The first two points form a flat run at y = 1, and the curve then rises to y = 3 at x = 100.
  const std::array<ParamPoint, 3> table = {{{0, 1}, {50, 1}, {100, 3}}};
  // 0.5 lies below every y, and the points at x = 0 and x = 50 are equally near, so the earlier
  // one wins: x 0 gives 0.0.
  EXPECT_EQ(NearestPointInverse(table, 0.5, 0, 10), 0.0);
  // 2 is halfway up the segment from (50, 1) to (100, 3), so x is 75, and 75 of 100 gives 0.75.
  EXPECT_EQ(NearestPointInverse(table, 2, 0, 10), 0.75) << "inside the rising segment";
}

} // namespace
