// The renderer's effects options and the rack they set up, measured on rendered audio.
#include "params/ParamIndex.h"
#include "tools/render-fx/FxRenderSetup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cv9::render {
namespace {

TEST(FxRenderSetup, OptionValuesAreChecked)
{
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case c :
       {Case{"1=4", true}, Case{"5=12", true}, Case{"0=4", false}, Case{"6=1", false}, Case{"1=13", false},
        Case{"1=-1", false}, Case{"1", false}, Case{"x=1", false}, Case{"1=4x", false}}) {
    FxRenderOptions options;
    std::string error;
    EXPECT_EQ(parseFxSlotType(c.text, options, error), c.ok) << c.text;
  }
  for (const Case c : {Case{"120", true}, Case{"87.5", true}, Case{"0", false}, Case{"1000", false}, Case{"nan", false},
                       Case{"", false}}) {
    FxRenderOptions options;
    std::string error;
    EXPECT_EQ(parseFxTempo(c.text, options, error), c.ok) << c.text;
  }
}

TEST(FxRenderSetup, DelayFromSlotParametersEchoesAtTheTempo)
{
  // Slot 2 holds a synced "1/4" Delay at full mix; at 90 BPM and 48 kHz the echo comes 32000 samples later.
  FxRenderOptions options;
  std::string error;
  ASSERT_TRUE(parseFxSlotType("2=4", options, error));
  ASSERT_TRUE(parseFxTempo("90", options, error));
  const std::vector<std::pair<int, double>> sets = {
      {FxValueParam(1, 0), 0.0}, {FxValueParam(1, 1), 9.0 / 11.0}, {FxValueParam(1, 4), 0.0},
      {FxValueParam(1, 6), 0.5}, {FxValueParam(1, 7), 1.0},
  };
  auto rack = std::make_unique<dsp::EffectRack>();
  configureRack(*rack, options, sets, 48000);
  std::vector<double> left(40000, 0.0), right(40000, 0.0);
  left[100] = right[100] = 1.0;
  renderThroughRack(*rack, options.tempo, left, right);
  EXPECT_NEAR(left[32100], 1.0, 1e-9);
  EXPECT_NEAR(right[32100], 1.0, 1e-9);

  // Bypassed through its parameter: the signal passes unchanged.
  auto bypassed = std::make_unique<dsp::EffectRack>();
  auto withBypass = sets;
  withBypass.emplace_back(FxBypassParam(1), 1.0);
  configureRack(*bypassed, options, withBypass, 48000);
  std::vector<double> l2(40000, 0.0), r2(40000, 0.0);
  l2[100] = r2[100] = 1.0;
  renderThroughRack(*bypassed, options.tempo, l2, r2);
  EXPECT_EQ(l2[100], 1.0);
  EXPECT_EQ(l2[32100], 0.0);
}

} // namespace
} // namespace cv9::render
