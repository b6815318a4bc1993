// Parameter dispatch: engine settings, gains, oversampling at the next block, effect-slot type
// changes behind a duck, the CC-map cache, the shown-knob lookup, and the editor-side echo.
#include <gtest/gtest.h>

#include "fx/dsp/Delay.h"
#include "params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<ProbeCorvel9>;

TEST(Corvel9Dispatch, PolyphonyChoicesSetBothEngines)
{
  Host host;
  // Choices 0 to 4 select 8 to 24 voices in steps of 4; both tone engines get the same count.
  const int expected[] = {8, 12, 16, 20, 24};
  for (int choice = 0; choice < 5; ++choice) {
    host.SetPlain(kParamPolyphony, choice);
    host.Process(16); // the engines take posted changes on the audio thread
    EXPECT_EQ(host.P().UpperEngine().polyphony(), expected[choice]) << choice;
    EXPECT_EQ(host.P().LowerEngine().polyphony(), expected[choice]) << choice;
  }
}

TEST(Corvel9Dispatch, OversamplingSwitchesAtTheNextBlock)
{
  Host host(44100.0, 64);
  struct Case {
    double plain;
    int factor;
  } cases[] = {{1, 2}, {2, 4}, {0, 1}};
  for (const Case& c : cases) {
    const int before = host.P().Oversampling();
    host.SetPlain(kParamOversampling, c.plain);
    // The request is recorded at once, and the running factor only changes when the next block
    // begins.
    EXPECT_EQ(host.P().RequestedOversampling(), c.factor);
    EXPECT_EQ(host.P().Oversampling(), before) << "not before the block";
    host.Process(64);
    EXPECT_EQ(host.P().Oversampling(), c.factor);
    EXPECT_DOUBLE_EQ(host.P().UpperEngine().sampleRate(), 44100.0 * c.factor);
    EXPECT_DOUBLE_EQ(host.P().LowerEngine().sampleRate(), 44100.0 * c.factor);
  }
  // Plain values outside the choice range fall back to a factor of 1.
  EXPECT_EQ(OversamplingFactor(7.0), 1);
  EXPECT_EQ(OversamplingFactor(-3.0), 1);
}

TEST(Corvel9Dispatch, MasterAndPatchVolumeMultiply)
{
  Host host;
  // Defaults: Master -12 dB, Patch Volume 0 dB.
  EXPECT_NEAR(host.P().OutputGainTarget(), 0.2511886432, 1e-10);
  host.SetPlain(kParamPatchVolume, -6.0);
  EXPECT_NEAR(host.P().PatchGain(), 0.5011872336, 1e-10);
  // Master and patch multiply: 0.2512 × 0.5012 ≈ 0.1259; with Master at 0 dB (1.0), the target
  // below is 0.5012.
  EXPECT_NEAR(host.P().OutputGainTarget(), 0.1258925412, 1e-10);
  host.SetPlain(kParamMaster, 0.0);
  EXPECT_NEAR(host.P().OutputGainTarget(), 0.5011872336, 1e-10);
}

TEST(Corvel9Dispatch, SlotTypeChangeFadesTheSlotResetsAndResendsValues)
{
  Host host(48000.0, 64);
  const int slot = 1; // "slot 2"
  for (int v = 0; v < 8; ++v)
    host.SetPlain(FxValueParam(slot, v), 0.1 * (v + 1));
  for (int b = 0; b < 20; ++b)
    host.Process(64);
  ASSERT_EQ(host.P().OutputDuckRemaining(), 0);

  // The slot fades out over 10 ms (480 frames) before it switches; the output does not duck.
  host.SetPlain(FxTypeParam(slot), 4); // Delay
  dsp::FxSlot* s = host.P().Rack().slot(slot);
  EXPECT_EQ(s->type(), 4);
  // 8 blocks of 64 frames make 512 frames, more than the 480-frame fade, so the switch has
  // finished by the end.
  for (int b = 0; b < 8; ++b)
    host.Process(64);
  ASSERT_EQ(s->active(), s->effectForType(4));
  EXPECT_EQ(host.P().OutputDuckRemaining(), 0);
  // The slot's values reached the new instance: its delay time is the one they give.
  dsp::Delay reference;
  reference.prepare(48000.0);
  reference.setTempo(host.P().GetTempo());
  for (int v = 0; v < 8; ++v)
    reference.setParam(v, 0.1 * (v + 1));
  // A fresh Delay given the same eight values and tempo must land on the same delay time, which
  // shows the values were sent again after the reset.
  EXPECT_EQ(static_cast<const dsp::Delay*>(s->active())->currentDelay(), reference.currentDelay());

  // Reserved types select Off.
  host.SetPlain(FxTypeParam(slot), 14);
  for (int b = 0; b < 8; ++b)
    host.Process(64);
  EXPECT_EQ(s->active(), nullptr);
}

TEST(Corvel9Dispatch, CcMapParametersSetTheControllerCache)
{
  Host host;
  struct Case {
    double plain;
    int cc;
  } cases[] = {{20, 20}, {0, 0}, {119, 119}, {120, -1}, {127, -1}, {-1, -1}};
  const int target = 250 - kCcMapBase;
  for (const Case& c : cases) {
    host.SetPlain(250, c.plain);
    EXPECT_EQ(host.P().CcMap().ccForTarget[target].load(), c.cc) << c.plain;
    // Every change also clears the last controller value and the scale reference to -1.
    EXPECT_EQ(host.P().CcMap().lastCcValue[target].load(), -1);
    EXPECT_EQ(host.P().CcMap().scaleRef[target].load(), -1.0);
  }
}

TEST(Corvel9Dispatch, ShownKnobFollowsTheDelayMode)
{
  Host host;
  const int slot = 2;
  host.SetPlain(FxTypeParam(slot), 4); // Delay: value 0 is Mode (Sync, Free)
  const int secondKnob = FxValueParam(slot, 1);
  host.SetPlain(FxValueParam(slot, 0), 0.0); // Sync
  // In Sync mode the second knob shows value 1; in Free mode it shows value 2.
  EXPECT_EQ(host.P().FxKnobParamIndex(secondKnob), FxValueParam(slot, 1));
  host.SetPlain(FxValueParam(slot, 0), 1.0); // Free
  EXPECT_EQ(host.P().FxKnobParamIndex(secondKnob), FxValueParam(slot, 2));
  // A type parameter, a reserved type and a parameter outside the effect slots all give -1.
  EXPECT_EQ(host.P().FxKnobParamIndex(FxTypeParam(slot)), -1);
  host.SetPlain(FxTypeParam(slot), 13); // reserved: no row
  EXPECT_EQ(host.P().FxKnobParamIndex(secondKnob), -1);
  EXPECT_EQ(host.P().FxKnobParamIndex(5), -1);
}

TEST(Corvel9Dispatch, EditorChangesReportThePlainValue)
{
  Host host;
  host.OpenEditor();
  host.Page().Clear();
  host.View().SetParam(kParamSplitPoint, host.P().GetParam(kParamSplitPoint)->ToNormalized(72));
  const auto messages = host.Page().Messages(kMsgTagParamRealValue);
  ASSERT_EQ(messages.size(), 1u);
  const auto records = iplug::test::PageLog::DecodeIndexValueRecords(messages[0].payload);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].first, kParamSplitPoint);
  EXPECT_EQ(records[0].second, 72.0);
  // One record of index and plain value takes 12 bytes, so any change to the record encoding fails
  // here.
  EXPECT_EQ(messages[0].payload.size(), 12u);
}

TEST(Corvel9Dispatch, ParamResetReappliesAndResendsEverything)
{
  Host host;
  host.OpenEditor();
  host.Tick();
  host.Page().Clear();
  // Values set behind the plug-in's back: Dual, 8 voices, Master at 0 dB.
  host.P().GetParam(kParamKeyMode)->Set(3);
  host.P().GetParam(kParamPolyphony)->Set(0);
  host.P().GetParam(kParamMaster)->Set(0.0);
  host.P().OnParamReset(iplug::kReset);
  host.Process(64, std::vector<iplug::test::HostMidi>{{0, 0x90, 60, 100}});
  EXPECT_EQ(host.P().UpperEngine().polyphony(), 8);
  EXPECT_EQ(host.P().LowerEngine().polyphony(), 8);
  // Master 0 dB times the default 0 dB patch volume gives a gain of exactly 1.
  EXPECT_NEAR(host.P().OutputGainTarget(), 1.0, 1e-12);
  EXPECT_EQ(host.P().LowerEngine().activeVoiceCount(), 1) << "Dual plays the note on both tones";
  EXPECT_EQ(host.P().UpperEngine().activeVoiceCount(), 1);
  host.Tick();
  const auto values = host.Page().OfKind("SPVFD");
  // The tick after a reset sends every value to the page, one message each, in index order from 0.
  ASSERT_EQ(values.size(), 378u);
  for (int i = 0; i < 378; ++i)
    EXPECT_EQ(values[i].ints.at(0), i);
}

} // namespace
} // namespace cv9::test
