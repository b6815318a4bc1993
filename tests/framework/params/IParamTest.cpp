// IParam: display precision, Constrain, normalized conversions, shapes, display texts, GetJSON bytes.
#include "framework/params/IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/support/GermanLocale.h"

namespace iplug {
namespace {

// n^2 over the range, cube-root display: distinguishable from linear in every conversion.
class SquareShape : public IParam::Shape {
public:
  // Counts Init calls across every SquareShape instance and clone; the count is never reset, so
  // the test at 116 reads it before and after and compares the difference.
  static inline int sInitCalls = 0;
  Shape* Clone() const override { return new SquareShape(*this); }
  void Init(const IParam&) override { ++sInitCalls; }
  EDisplayType GetDisplayType() const override { return kDisplayCubeRoot; }
  // Squares n before scaling, so with min 0 and range 100, n = 0.5 gives 0.25 * 100 = 25 and n =
  // 0.1 gives 0.01 * 100 = 1.
  double NormalizedToValue(double n, const IParam& p) const override { return p.GetMin() + n * n * p.GetRange(); }
  double ValueToNormalized(double v, const IParam& p) const override
  {
    // Inverse of the squaring: v = 25 on 0..100 gives sqrt(0.25) = 0.5, which is the normalized
    // default checked at 124.
    return std::sqrt((v - p.GetMin()) / p.GetRange());
  }
};

// Precision is the number of decimals needed to show the step whole: 0.25 needs 2 and 0.5 needs 1.
// A step of 0 gives 0, and a step that never becomes whole stops at kMaxDisplayPrecision.
TEST(IParam, DisplayPrecisionFollowsTheStep)
{
  const std::pair<double, int> cases[] = {
      {0.001, 3}, {0.01, 2}, {0.1, 1},
      {1.0, 0},   {0.5, 1},  {0.25, 2},
      {10.0, 0},  {0.0, 0},  {1e-9, IParam::kMaxDisplayPrecision}, // never whole within the cap
  };
  // Each step is checked twice: once through the static helper, and once through a parameter that
  // InitDouble has set up with that step.
  for (const auto& [step, precision] : cases) {
    EXPECT_EQ(IParam::DisplayPrecisionForStep(step), precision) << step;
    IParam p;
    p.InitDouble("x", 0.0, 0.0, 1.0, step);
    EXPECT_EQ(p.GetDisplayPrecision(), precision) << step;
  }
}

// Constrain always clamps to [min, max]. It rounds to the step only for stepped parameters (enums,
// or kFlagStepped), and halves round away from zero, so 2.5 becomes 3, not 2.
TEST(IParam, ConstrainRoundsHalfAwayFromZeroOnlyWhenStepped)
{
  IParam keyMode;
  // Four enum texts give the range 0..3, so 7 clamps to 3 and -9 clamps to 0.
  keyMode.InitEnum("Key Mode", 0, 4, "", 0, "Patch", {"Whole", "Split-2", "Split-1", "Dual"});
  IParam ccMap; // continuous, step 1, not stepped: only clamped
  // Flags other than kFlagStepped leave the parameter continuous, so 64.25 passes through even
  // with a step of 1.
  ccMap.InitDouble("CC Map: Master", -1.0, -1.0, 127.0, 1.0, "", kFlagCannotAutomate, "MIDI Learn");
  IParam half; // stepped by 0.5 around zero
  // Rounding works in step units: 0.74 / 0.5 = 1.48 rounds to 1, giving 0.5, and -0.25 / 0.5 =
  // -0.5 rounds away from zero to -1, giving -0.5.
  half.InitDouble("half", 0.0, -2.0, 2.0, 0.5, "", kFlagStepped);

  struct Case {
    const IParam* p;
    double in;
    double out;
  };
  const Case cases[] = {
      {&keyMode, 1.5, 2.0},  {&keyMode, 2.5, 3.0}, {&keyMode, 0.49, 0.0},  {&keyMode, -0.4, 0.0},  {&keyMode, 7.0, 3.0},
      {&keyMode, -9.0, 0.0}, {&ccMap, 1.5, 1.5},   {&ccMap, 64.25, 64.25}, {&ccMap, 200.0, 127.0}, {&ccMap, -3.0, -1.0},
      {&half, 0.25, 0.5},    {&half, -0.25, -0.5}, {&half, 0.74, 0.5},     {&half, -1.75, -2.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.p->Constrain(c.in), c.out) << c.p->GetName() << " " << c.in;

  // Stepped from normalized: 3n rounded half away from zero.
  for (int k = 0; k <= 20; ++k) {
    // Expected value is round(3k/20). k = 3 gives 0.45, so 0; k = 4 gives 0.6, so 1; k = 10 gives
    // exactly 1.5, which rounds up to 2; k = 17 gives 2.55, so 3.
    const int expected = k <= 3 ? 0 : k <= 9 ? 1 : k <= 16 ? 2 : 3;
    EXPECT_EQ(keyMode.FromNormalized(k / 20.0), expected) << k;
  }
}

// NaN leaves the default in place through both Set and SetNormalized, while infinities are
// clamped: +inf goes to the max 0, and -inf normalized goes to the min -30.
TEST(IParam, NanNeverBecomesAValue)
{
  IParam p;
  p.InitGain("Master", -12.0, -30.0, 0.0);
  p.Set(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(p.Value(), -12.0) << "NaN falls back to the default";
  p.SetNormalized(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(p.Value(), -12.0);
  p.Set(std::numeric_limits<double>::infinity());
  EXPECT_EQ(p.Value(), 0.0);
  p.SetNormalized(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(p.Value(), -30.0);
}

TEST(IParam, NormalizedAndPlainValues)
{
  IParam master;
  master.InitGain("Master", -12.0, -30.0, 0.0);
  EXPECT_EQ(master.Value(), -12.0) << "a declaration starts at its default";
  // Normalized default is (-12 - -30) / 30 = 0.6. EXPECT_NEAR allows for the rounding in that
  // division.
  EXPECT_NEAR(master.GetDefault(true), 0.6, 1e-15);
  EXPECT_EQ(master.GetDefault(), -12.0);
  EXPECT_STREQ(master.GetLabel(), "dB");
  EXPECT_EQ(master.Unit(), kUnitDB);
  EXPECT_EQ(master.GetStep(), 0.5);

  master.SetNormalized(0.5);
  // Linear mapping: -30 + 0.5 * 30 = -15.
  EXPECT_EQ(master.Value(), -15.0);
  EXPECT_EQ(master.GetNormalized(), 0.5);
  master.SetNormalized(1.7);
  EXPECT_EQ(master.Value(), 0.0) << "normalized input beyond 1 is clamped by the range";
  master.Set(-40.0);
  // -40 is first clamped to the min -30, which normalizes to 0. ToNormalized likewise clamps 50 to
  // 1.
  EXPECT_EQ(master.GetNormalized(), 0.0);
  EXPECT_EQ(master.ToNormalized(50.0), 1.0);
  master.SetToDefault();
  EXPECT_EQ(master.Value(), -12.0);

  IParam flat; // zero range: the linear inverse must not divide by zero
  flat.InitDouble("flat", 3.0, 3.0, 3.0, 0.1);
  EXPECT_EQ(flat.ToNormalized(3.0), 0.0);
  EXPECT_EQ(flat.FromNormalized(0.7), 3.0);

  IParam shaped;
  // The counter is static and shared, so only the difference from this snapshot is asserted.
  const int initsBefore = SquareShape::sInitCalls;
  {
    SquareShape temp; // the parameter keeps its own clone; this one dies at once
    shaped.InitDouble("ENV1 Attack", 25.0, 0.0, 100.0, 0.1, "ms", 0, "ENV1", temp);
  }
  // One InitDouble leads to exactly one Init on the shape.
  EXPECT_EQ(SquareShape::sInitCalls, initsBefore + 1);
  EXPECT_EQ(shaped.GetDisplayType(), kDisplayCubeRoot);
  EXPECT_EQ(shaped.FromNormalized(0.5), 25.0);
  EXPECT_DOUBLE_EQ(shaped.GetDefault(true), 0.5);
  shaped.SetNormalized(0.1);
  // 0.1 squared is not exact in binary, so the check allows a few ulps instead of exact equality.
  EXPECT_DOUBLE_EQ(shaped.Value(), 1.0);
}

TEST(IParam, EnumDeclaration)
{
  IParam p;
  // Six texts are passed for five values. The range is 0..4, so the default 2 normalizes to 0.5
  // and displays as the third text, "Norm".
  p.InitEnum("Octave Shift", 2, 5, "", 0, "Patch", {"-2", "-1", "Norm", "+1", "+2", "extra"});
  EXPECT_EQ(p.Type(), IParam::kTypeEnum);
  EXPECT_TRUE(p.GetStepped());
  EXPECT_TRUE(p.GetCanAutomate());
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 4.0);
  EXPECT_EQ(p.NEnums(), 5);
  EXPECT_EQ(p.NDisplayTexts(), 5) << "texts beyond the value count are ignored";
  EXPECT_EQ(p.Value(), 2.0);
  EXPECT_EQ(p.GetDefault(true), 0.5);
  EXPECT_EQ(p.GetDisplay(), "Norm");

  IParam reserved; // the declared not-automatable enum
  // kFlagCannotAutomate is what clears GetCanAutomate; the enum stays stepped.
  reserved.InitEnum("Upper Reserved", 0, 2, "", kFlagCannotAutomate, "Upper Reserved", {"Reserved", "Reserved"});
  EXPECT_FALSE(reserved.GetCanAutomate());
  EXPECT_EQ(reserved.GetDisplayForValue(1), "Reserved");

  // Names of 32 characters reach hosts whole.
  IParam longName;
  // This name is exactly 32 characters and must come back untruncated.
  longName.InitDouble("CC Map: Upper VCO Key Follow Sel", -1, -1, 127, 1);
  EXPECT_EQ(std::string(longName.GetName()).size(), 32u);
}

TEST(IParam, DisplayTextsForHosts)
{
  IParam keyMode;
  keyMode.InitEnum("Key Mode", 0, 4, "", 0, "", {"Whole", "Split-2", "Split-1"}); // "Dual" missing
  IParam cutoff;
  cutoff.InitDouble("VCF Cutoff", 548.75, 5.0, 30000.0, 0.01, "Hz", 0, "", IParam::ShapeLinear(), kUnitFrequency);
  IParam tune;
  tune.InitDouble("Tune", 0.0, -50.0, 50.0, 0.1, "cents");

  struct Case {
    const IParam* p;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {&keyMode, 2.0, "Split-1"},  {&keyMode, 3.0, "3"},           {&keyMode, 1.4, "Split-2"},
      {&cutoff, 548.75, "548.75"}, {&cutoff, 30000.0, "30000.00"}, {&tune, -0.04, "0.0"},
      {&tune, -0.05, "-0.1"},      {&tune, 12.34, "12.3"},         {&tune, 99.0, "50.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.p->GetDisplayForValue(c.value), c.text) << c.p->GetName() << " " << c.value;

  // Under a locale whose decimal separator is a comma, display and parsing must still use '.'.
  cv9::testing::GermanLocale german;
  CV9_REQUIRE_GERMAN_LOCALE(german);
  EXPECT_EQ(tune.GetDisplayForValue(12.5), "12.5");
  double v = 0;
  EXPECT_TRUE(tune.StringToValue("12.5", v));
  EXPECT_EQ(v, 12.5);
}

// Enum texts match exactly and case-sensitively, so "split-1" fails. Numeric text is constrained:
// "2.6" becomes 3 and "80" becomes 50. Trailing unit text is accepted, and "nan" is rejected.
TEST(IParam, TextToValue)
{
  IParam keyMode;
  keyMode.InitEnum("Key Mode", 0, 4, "", 0, "", {"Whole", "Split-2", "Split-1", "Dual"});
  IParam tune;
  tune.InitDouble("Tune", 0.0, -50.0, 50.0, 0.1, "cents");
  struct Case {
    const IParam* p;
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {&keyMode, "Split-1", true, 2.0}, {&keyMode, "Dual", true, 3.0},   {&keyMode, "1", true, 1.0},
      {&keyMode, "2.6", true, 3.0},     {&keyMode, "split-1", false, 0}, {&keyMode, "", false, 0},
      {&tune, "-12.5", true, -12.5},    {&tune, "80", true, 50.0},       {&tune, "12.5 cents", true, 12.5},
      {&tune, "abc", false, 0},         {&tune, "nan", false, 0},
  };
  for (const Case& c : cases) {
    // The sentinel shows that a failed parse leaves the output untouched.
    double v = -777.0;
    EXPECT_EQ(c.p->StringToValue(c.text, v), c.ok) << c.p->GetName() << " '" << c.text << "'";
    EXPECT_EQ(v, c.ok ? c.value : -777.0) << c.p->GetName() << " '" << c.text << "'";
  }
}

// GetJSON writes numbers with six decimals and ", " separators. The id comes from the argument,
// not from the parameter. The cube-root shape appears as display_type 6, and the four enum texts
// give max 3.
TEST(IParam, GetJsonExactBytes)
{
  IParam keyMode;
  keyMode.InitEnum("Key Mode", 0, 4, "", 0, "Patch", {"Whole", "Split-2", "Split-1", "Dual"});
  IParam master;
  master.InitGain("Master", -12.0, -30.0, 0.0);
  IParam attack;
  attack.InitDouble("Upper ENV1 Attack", 25.0, 0.0, 100.0, 0.1, "ms", 0, "Upper ENV1", SquareShape());

  const char* kKeyMode = R"({"id":3, "name":"Key Mode", "type":"enum", "min":0.000000, "max":3.000000, )"
                         R"("default":0.000000, "display_type":0, "rate":"control"})";
  const char* kMaster = R"({"id":0, "name":"Master", "type":"float", "min":-30.000000, "max":0.000000, )"
                        R"("default":-12.000000, "display_type":0, "rate":"control"})";
  const char* kAttack = R"({"id":38, "name":"Upper ENV1 Attack", "type":"float", "min":0.000000, )"
                        R"("max":100.000000, "default":25.000000, "display_type":6, "rate":"control"})";

  auto check = [&](const char* when) {
    std::string json;
    keyMode.GetJSON(json, 3);
    EXPECT_EQ(json, kKeyMode) << when;
    json.clear();
    master.GetJSON(json, 0);
    EXPECT_EQ(json, kMaster) << when;
    // Pre-filled text checks that GetJSON appends to the string rather than replacing it.
    json = "prefix:";
    attack.GetJSON(json, 38);
    EXPECT_EQ(json, std::string("prefix:") + kAttack) << when << ": GetJSON appends";
  };
  check("C locale");
  cv9::testing::GermanLocale german;
  CV9_REQUIRE_GERMAN_LOCALE(german);
  // The same bytes are expected under the German locale, so the number formatting does not pick up
  // a decimal comma.
  check("German locale");
}

} // namespace
} // namespace iplug
