// The shapes as declared: the same plain values as the descriptor curves, their inverses, display
// types and round trips over every shaped parameter.
#include "DeclaredParams.h"

#include "params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using cv9::test::DeclaredParam;
using iplug::IParam;

// The shape is given the parameter itself, since its conversion reads that parameter's range.
double N2V(int index, double n)
{
  const IParam& p = DeclaredParam(index);
  return p.GetShape().NormalizedToValue(n, p);
}

double V2N(int index, double v)
{
  const IParam& p = DeclaredParam(index);
  return p.GetShape().ValueToNormalized(v, p);
}

// Hosts, the page and the engines must agree: the framework's conversion equals the descriptor's.
TEST(ParamShapes, FrameworkConversionEqualsTheDescriptorForEveryParameter)
{
  // Each parameter is checked at 41 points, n = k / 40. The tolerance is relative, with a floor of
  // 1: an expected 30000 allows 3e-8, and any value below 1 in size allows 1e-12.
  for (int i = 0; i < cv9::kNumParams; ++i) {
    const IParam& p = DeclaredParam(i);
    for (int k = 0; k <= 40; ++k) {
      const double n = k / 40.0;
      const double expected = cv9::ParamNormalizedToValue(i, n);
      EXPECT_NEAR(p.FromNormalized(n), expected, 1e-12 * std::max(1.0, std::abs(expected)))
          << "parameter " << i << " at " << n;
    }
  }
}

// One golden pair. A direction is checked only where it holds: values outside the range or table
// come back only through the inverse.
struct ShapeCase {
  int index;
  double value; // plain
  double normalized;
  bool forward; // check N2V(normalized) == value
  bool inverse; // check V2N(value) == normalized
  // The forward check scales the tolerance by max(1, |value|), while the inverse uses it as an
  // absolute bound on the normalized value.
  double tolerance;
  const char* what;
};

TEST(ParamShapes, GoldenValuesBothWays)
{
  // The expected results follow from the notes: ENV1 Attack at 1 ms is first clamped to its
  // minimum of 2 and then lands on x 0, and Pulse Width's 50 % is the bottom of its scale.
  const ShapeCase cases[] = {
      {29, 548.75, 0.5, true, true, 1e-12, "VCF Cutoff 548.75 Hz <-> 0.5"},
      {78, 30000, 1.0, true, true, 1e-12, "Lower VCF Cutoff top"},
      {54, 0.0328, 0.15, false, true, 1e-12, "VCO Mod ENV1: the first point reaching 0.0328 wins"},
      {38, 1.0, 0.0, false, true, 0, "ENV1 Attack 1 ms: clamped to 2, nearest point x 0"},
      {38, 20352.0833, 1.0, true, true, 1e-12, "ENV1 Attack top"},
      {93, 2.5312, 0.0, true, true, 1e-12, "Lower ENV2 Attack bottom"},
      {55, 50, 0.0, true, true, 0, "Pulse Width 50 % is 0"},
      {55, 0, 1.0, true, true, 0, "Pulse Width 0 % is 1"},
      {15, 0.016, 0.0, true, true, 0, "LFO2 Rate bottom"},
      {15, 0.01, 0.0, false, true, 0, "LFO2 Rate below its minimum"},
      {179, 16, 1.0, true, true, 1e-12, "Lower LFO2 Rate top"},
      {15, 20, 1.0, false, true, 0, "LFO2 Rate above its maximum"},
      {5, 0.5, 0.5, true, true, 1e-15, "Balance centre"},
      {10, 270.5, 0.75, true, true, 1e-12, "Portamento"},
      {28, 564.04628957664431, 0.62, true, true, 1e-12, "HPF Cutoff, geometric"},
      {26, -60, 0.0, false, true, 0, "VCO2 Fine below the table: clamped first"},
      {26, 49.862823, 1.0, true, true, 1e-12, "VCO2 Fine table top"},
      {26, 60, 1.0, false, true, 0, "VCO2 Fine above the table"},
      {36, 0.02, 0.0, false, true, 0, "VCA Level below its lowest point"},
      {40, 1.0, 1.0, true, true, 0, "ENV1 Sustain top"},
      {63, 1.0, 0.95, true, true, 1e-12, "Dynamics Time: 1 is first reached at x 95"},
  };
  for (const auto& c : cases) {
    if (c.forward) {
      EXPECT_NEAR(N2V(c.index, c.normalized), c.value, c.tolerance * std::max(1.0, std::abs(c.value))) << c.what;
    }
    if (c.inverse) {
      EXPECT_NEAR(V2N(c.index, c.value), c.normalized, c.tolerance) << c.what;
    }
  }
}

TEST(ParamShapes, DefaultsAsNormalizedValues)
{
  struct DefaultCase {
    int index;
    double normalized; // calculated from the tables, 10 digits
  };
  const DefaultCase cases[] = {
      {29, 0.7215047647}, {38, 0.1520558003}, {39, 0.5105568363}, {41, 0.5717286043},
      {28, 0.1981683976}, {50, 0.6724548843}, {40, 0.7681382530}, {15, 0.2112104217},
      {0, 0.6},           {55, 0.0},          {36, 1.0},          {189, 0.0},
  };
  // GetDefault(true) is the normalized default. For example, Master (-12 - -30) / 30 = 0.6, Pulse
  // Width at its default 50 gives 0, and the CC Map default of -1, its minimum, gives 0.
  for (const auto& c : cases)
    EXPECT_NEAR(DeclaredParam(c.index).GetDefault(true), c.normalized, 5e-11) << c.index;
}

TEST(ParamShapes, DisplayTypes)
{
  for (int i = 0; i < cv9::kNumParams; ++i) {
    const int t = DeclaredParam(i).GetDisplayType();
    // Starts from linear and overwrites only when i equals a listed position. The listed positions
    // are distinct, so at most one applies.
    int expected = iplug::kDisplayLinear;
    for (int base : {cv9::kUpperToneBase, cv9::kLowerToneBase}) {
      for (int offset : {cv9::kToneHpfCutoff, cv9::kToneVcfCutoff, cv9::kToneLfoRate})
        expected = i == base + offset ? iplug::kDisplayLog : expected;
      for (int offset : {cv9::kToneEnv1Attack, cv9::kToneEnv1Decay, cv9::kToneEnv1Release, cv9::kToneEnv2Attack,
                         cv9::kToneEnv2Decay, cv9::kToneEnv2Release})
        expected = i == base + offset ? iplug::kDisplayCubeRoot : expected;
    }
    for (int base : {cv9::kUpperPatchBase, cv9::kLowerPatchBase})
      expected = i == base + cv9::kPatchLfo2Rate ? iplug::kDisplayLog : expected;
    EXPECT_EQ(t, expected) << i;
  }
}

// Any shape that is not ShapeLinear counts as custom, found through dynamic_cast on the shape's
// runtime type.
bool HasCustomShape(const IParam& p) { return dynamic_cast<const IParam::ShapeLinear*>(&p.GetShape()) == nullptr; }

// Inside a table's span the inverse finds the value again. n -> v -> n holds except on flat runs and
// at their ends: there several n give one value (up to the last bit), and the inverse picks one of them.
TEST(ParamShapes, RoundTripsOfEveryShapedParameter)
{
  int shaped = 0;
  for (int i = 0; i < cv9::kNumParams; ++i) {
    if (!HasCustomShape(DeclaredParam(i)))
      continue;
    ++shaped;
    // Uses min and max because a shape may descend, as Pulse Width does, which puts the value at 0
    // above the value at 1.
    const double lo = std::min(N2V(i, 0.0), N2V(i, 1.0));
    const double hi = std::max(N2V(i, 0.0), N2V(i, 1.0));
    for (int k = 0; k <= 400; ++k) {
      // 401 evenly spaced plain values from lo to hi. Each must survive v -> n -> v within a
      // relative 1e-9.
      const double v = lo + (hi - lo) * k / 400.0;
      EXPECT_NEAR(N2V(i, V2N(i, v)), v, 1e-9 * std::max(1.0, std::abs(v))) << "parameter " << i << " value " << v;
    }
    for (int k = 0; k <= 400; ++k) {
      const double n = k / 400.0;
      const double v = N2V(i, n);
      // A point counts as flat when a neighbour 1e-7 away in n gives the same value within a
      // relative 1e-12. There the inverse may return another n of the run.
      const bool flat = std::abs(N2V(i, n - 1e-7) - v) <= 1e-12 * std::abs(v) ||
                        std::abs(N2V(i, n + 1e-7) - v) <= 1e-12 * std::abs(v);
      if (!flat) {
        EXPECT_NEAR(V2N(i, v), n, 1e-9) << "parameter " << i << " at " << n;
      }
    }
  }
  // 49 = 1 (Balance) + 2 × 2 (the patch blocks) + 2 × 22 (the tone blocks).
  EXPECT_EQ(shaped, 49) << "Balance, 2 in each patch block, 22 in each tone block";
}

// Values inside a declared range but outside a table do not come back: they map to the table's end.
TEST(ParamShapes, ValuesOutsideTheirTableComeBackAsTheTableEnd)
{
  struct Case {
    int index;
    double value;
    double roundTrip;
  };
  const Case cases[] = {
      {38, 2.2, 2.5312},       {39, 3.0, 6.7813},    {39, 9900, 9775.0104}, {41, 0.5, 7.2188}, {45, 5.0, 7.5},
      {47, 19500, 19191.2292}, {36, 0.01, 0.039865}, {56, 0.99, 0.945437},  {37, 1.0, 0.9612}, {50, 65.11, 65.1064},
  };
  // The expected value after the round trip is the table's end, not the value sent in. For
  // example, ENV1 Attack at 2.2 comes back as 2.5312.
  for (const auto& c : cases)
    EXPECT_NEAR(N2V(c.index, V2N(c.index, c.value)), c.roundTrip, 1e-12 * c.roundTrip) << c.index;
}

} // namespace
