// Parameters as the controller exports them: infos, display texts both ways, units, the hidden
// controller parameters behind IMidiMapping, and D5 (the controller never writes the processor).
#include "tests/framework/vst3/Vst3TestFixture.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace iplug::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Compares the five visible parameters, in index order, against a table. Then it checks the unit
// tree that the component object reports.
TEST(Vst3Parameters, VisibleParametersCarryTheirDeclarations)
{
  HostedPlugin h(SynthBinary());
  ASSERT_TRUE(h.plug.Ok());
  // VisibleParams drops every parameter flagged hidden. So the five rows are what is left once the
  // 2080 hidden controller parameters are skipped.
  const auto rows = h.plug.VisibleParams();
  ASSERT_EQ(rows.size(), 5u);
  struct Expected {
    const char* title;
    const char* units;
    int32 flags;
    int32 steps;
    double def;
    int32 unit;
  };
  // Defaults are normalized. Cutoff's 1000 Hz on a 20–20000 Hz range gives (1000 − 20) / 19980 ≈
  // 0.049. Gain's 0 dB on a −60 to +12 dB range gives 60 / 72 ≈ 0.833. Mode's stepCount of 2 means
  // a list of three entries.
  const Expected expected[] = {
      {"Level", "", ParameterInfo::kCanAutomate, 0, 0.5, 1},
      {"Mode", "", ParameterInfo::kCanAutomate | ParameterInfo::kIsList, 2, 0.0, 1},
      {"Cutoff", "Hz", ParameterInfo::kCanAutomate, 0, (1000.0 - 20.0) / 19980.0, 2},
      {"Gain", "dB", ParameterInfo::kCanAutomate, 0, 60.0 / 72.0, 0},
      {"Locked", "", 0, 0, 0.0, 0},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    // Each id equals its row index, so the visible parameters hold ids 0 to 4 in the order of the
    // kTest enum.
    EXPECT_EQ(rows[i].id, i);
    EXPECT_EQ(rows[i].title, expected[i].title);
    EXPECT_EQ(rows[i].units, expected[i].units);
    EXPECT_EQ(rows[i].flags, expected[i].flags);
    EXPECT_EQ(rows[i].stepCount, expected[i].steps);
    EXPECT_NEAR(rows[i].defaultNormalized, expected[i].def, 1e-12);
    EXPECT_EQ(rows[i].unitId, expected[i].unit);
  }

  // IUnitInfo is asked of the component object itself, the same object the instance also takes its
  // controller from.
  FUnknownPtr<IUnitInfo> units(h.plug.Component());
  ASSERT_TRUE(units);
  // The table refers to unit ids 0, 1 and 2, so three units are expected. The unit at index 2 is
  // named Filter and hangs directly under the root.
  ASSERT_EQ(units->getUnitCount(), 3);
  UnitInfo u{};
  ASSERT_EQ(units->getUnitInfo(2, u), kResultOk);
  EXPECT_EQ(Ascii(u.name), "Filter");
  EXPECT_EQ(u.parentUnitId, kRootUnitId);
}

TEST(Vst3Parameters, OnlyHiddenReadOnlyControllerParametersFollow)
{
  HostedPlugin h(SynthBinary());
  ASSERT_TRUE(h.plug.Ok());
  IEditController* c = h.plug.Controller();
  // There are 16 channels of 130 hidden ids each: 128 controllers plus channel pressure and pitch
  // bend. With the five visible parameters this makes 5 + 2080 = 2085.
  ASSERT_EQ(c->getParameterCount(), 5 + 16 * 130);
  for (int32 i = 5; i < c->getParameterCount(); ++i) {
    ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
    ASSERT_EQ(info.flags, ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly) << i;
    ASSERT_GE(info.id, kMidiBase) << i;
  }
  ParameterInfo info{};
  // One past the last index must be refused with kInvalidArgument, not answered with an empty
  // info.
  EXPECT_EQ(c->getParameterInfo(c->getParameterCount(), info), kInvalidArgument);
}

TEST(Vst3Parameters, DisplayTextsAndTheirInverse)
{
  HostedPlugin h(SynthBinary());
  ASSERT_TRUE(h.plug.Ok());
  IEditController* c = h.plug.Controller();
  struct Case {
    ParamID id;
    double normalized;
    const char* text;
  };
  // Mode at 0.5 and 1.0 picks the second and third of its three list entries. Gain at 1.0 and 0.0
  // gives the two ends of its dB range, each shown with one decimal.
  const Case cases[] = {
      {kTestLevel, 0.25, "0.25"}, {kTestMode, 0.5, "B"},    {kTestMode, 1.0, "C"},
      {kTestCutoff, 0.0, "20"},   {kTestGain, 1.0, "12.0"}, {kTestGain, 0.0, "-60.0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(h.plug.DisplayText(k.id, k.normalized), k.text);
    String128 text{};
    // Widens each ASCII character into the zero-filled String128, so the zeros left after the text
    // terminate it.
    for (int i = 0; k.text[i]; ++i)
      text[i] = static_cast<TChar>(k.text[i]);
    ParamValue back = -1.0;
    // getParamValueByString must turn each display text back into the normalized value it came
    // from, to within 1e-9.
    ASSERT_EQ(c->getParamValueByString(k.id, text, back), kResultOk);
    EXPECT_NEAR(back, k.normalized, 1e-9);
  }
  // Text that is not a number is answered with kResultFalse rather than an argument error.
  String128 junk{'x', 'y', 0};
  ParamValue v = 0.0;
  EXPECT_EQ(c->getParamValueByString(kTestLevel, junk, v), kResultFalse);
  // DisplayText turns any result other than kResultOk into "<error>", so an unknown id shows that
  // text.
  EXPECT_EQ(h.plug.DisplayText(999, 0.5), "<error>");
  EXPECT_NEAR(c->normalizedParamToPlain(kTestCutoff, 1.0), 20000.0, 1e-9);
  EXPECT_NEAR(c->plainParamToNormalized(kTestGain, 0.0), 60.0 / 72.0, 1e-12);
}

TEST(Vst3Parameters, MidiMappingCoversSixteenChannelsOfControllersPressureAndBend)
{
  HostedPlugin h(SynthBinary());
  FUnknownPtr<IMidiMapping> mapping(h.plug.Component());
  ASSERT_TRUE(mapping);
  struct Case {
    int32 bus;
    int16 channel;
    CtrlNumber cc;
    bool mapped;
    ParamID id;
  };
  // In each channel's block of 130 ids, controller cc sits at +cc, aftertouch at +128 and pitch
  // bend at +129. Channel 15's pitch bend is kMidiBase + 2079, the last hidden id. Channels
  // outside 0–15, program change and bus 1 are not mapped.
  const Case cases[] = {
      {0, 0, 0, true, kMidiBase},
      {0, 0, 7, true, kMidiBase + 7},
      {0, 0, kAfterTouch, true, kMidiBase + 128},
      {0, 15, kPitchBend, true, kMidiBase + 15 * 130 + 129},
      {0, 16, 7, false, 0},
      {0, -1, 7, false, 0},
      {0, 0, kCtrlProgramChange, false, 0},
      {1, 0, 7, false, 0},
  };
  for (const Case& k : cases) {
    ParamID id = 0;
    const tresult r = mapping->getMidiControllerAssignment(k.bus, k.channel, k.cc, id);
    // Only kResultTrue counts as mapped; any other result is taken as no assignment.
    EXPECT_EQ(r == kResultTrue, k.mapped) << k.channel << "/" << k.cc;
    if (k.mapped) {
      EXPECT_EQ(id, k.id);
    }
  }
}

TEST(Vst3Parameters, ControllerValuesNeverReachTheProcessor)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  IEditController* c = h.plug.Controller();
  // The controller keeps this value for itself. It is never passed on to the processor's copy of
  // Level.
  EXPECT_EQ(c->setParamNormalized(kTestLevel, 0.1), kResultOk);
  EXPECT_DOUBLE_EQ(c->getParamNormalized(kTestLevel), 0.1);
  // An id the controller does not know is refused, and no value is stored for it.
  EXPECT_EQ(c->setParamNormalized(12345, 0.1), kInvalidArgument);

  TestEventList events;
  events.AddNoteOn(0, 0, 69, 1.0f);
  h.plug.Process(64, &events);
  // The processor still plays at its own "Level" of 0.5.
  EXPECT_NEAR(Peak(h.plug.Out()[0], 64), 0.5, 0.02);
}

} // namespace
} // namespace iplug::test
