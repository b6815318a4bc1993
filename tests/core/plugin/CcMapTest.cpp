// The CC map on the audio thread: the three knob modes, shared controllers, the controllers that
// never drive anything, learn without a target, action steps, slot knobs that follow their effect,
// and what the host and the page are told of a mapped change.
#include <gtest/gtest.h>

#include <cmath>

#include "params/ParamIndex.h"
#include "tests/core/plugin/CcMapTestSupport.h"

namespace cv9::test {
namespace {

using iplug::test::RecordingBinding;

// The parameter and controller that most cases map; expectations are read back through the
// parameter's normalized value, never through DSP output.
constexpr int kTarget = kParamDynamicsSens;
constexpr int kCc = 20;

// Reads the normalized value that the audio-thread mapping wrote, so every expectation below is in
// 0..1 units.
double Norm(CcHost& host, int p) { return host.P().GetParam(p)->GetNormalized(); }

// Half a step of the parameter, in normalized units: how far a stored value may sit from the
// value the controller computed.
double HalfStep(CcHost& host, int p)
{
  // The tolerance is half of one parameter step expressed in normalized units; a parameter with
  // step 1 over a range of 100 gets 0.005, and the 1e-12 covers rounding when the step is zero.
  const iplug::IParam* param = host.P().GetParam(p);
  return 0.5 * param->GetStep() / param->GetRange() + 1e-12;
}

// A controller value, or (cc < 0) the parameter moved by something else to `moveTo`.
struct Step {
  // Any negative value takes the other branch in the KnobModes loop: no controller message is sent
  // and the parameter is set to moveTo instead.
  int value;
  double moveTo = 0.0;
};

// One knob-mode scenario: the mode string, the parameter's normalized start, the steps applied in
// order, and the normalized value expected afterwards.
struct KnobCase {
  const char* name;
  const char* mode;
  double start;
  std::vector<Step> steps;
  double expected;
};

TEST(Corvel9CcMap, KnobModes)
{
  const double r = 0.5;
  // Worked numbers for scaling: from reference 64 at 0.5, value 96 adds 0.5 * 32/63, because 63
  // controller steps remain above 64. Value 32 gives 0.5 * 32/64 = 0.25. In the reference-move
  // case, 80 becomes the reference at 0.2, so 96 adds 0.8 * 16/47, because 127 - 80 = 47.
  const KnobCase cases[] = {
      {"jump follows at once", "jump", r, {{100}}, 100.0 / 127.0},
      {"pickup far from the value does nothing", "pickup", r, {{10}, {20}}, r},
      {"pickup within half a step takes over", "pickup", r, {{64}}, 64.0 / 127.0},
      {"pickup after crossing the value follows", "pickup", r, {{40}, {80}, {20}}, 20.0 / 127.0},
      {"pickup lets go after another move", "pickup", r, {{64}, {-1, 0.9}, {70}}, 0.9},
      {"scaling: the first message only records", "scaling", r, {{100}}, r},
      {"scaling: up to 127 reaches 1", "scaling", r, {{64}, {127}}, 1.0},
      {"scaling: down to 0 reaches 0", "scaling", r, {{64}, {0}}, 0.0},
      {"scaling: up spreads the rest of the range", "scaling", r, {{64}, {96}}, 0.5 + 0.5 * 32.0 / 63.0},
      {"scaling: down scales towards 0", "scaling", r, {{64}, {32}}, 0.25},
      {"scaling: the same value sets nothing", "scaling", r, {{64}, {64}}, r},
      {"scaling: another move becomes the reference",
       "scaling",
       r,
       {{64}, {80}, {-1, 0.2}, {96}},
       0.2 + 16.0 / 47.0 * 0.8},
      {"an unknown mode is scaling", "sideways", r, {{64}, {127}}, 1.0},
  };
  for (const KnobCase& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh host per case, so no controller memory, pickup state or scaling reference carries
    // over from the previous case.
    CcHost host;
    host.P().UseKnobMode(k.mode);
    host.P().SetParamCc(kTarget, kCc);
    host.P().SetParameterValue(kTarget, k.start);
    for (const Step& s : k.steps) {
      if (s.value < 0)
        host.P().SetParameterValue(kTarget, s.moveTo);
      else
        SendCc(host, kCc, s.value);
    }
    // The pickup cases rely on the start of 0.5 lying between controller values 63 and 64, so 10
    // and 20 never reach it while 40 then 80 cross it.
    EXPECT_NEAR(Norm(host, kTarget), k.expected, HalfStep(host, kTarget));
  }
}

TEST(Corvel9CcMap, KnobModeComesFromThePreferences)
{
  struct Case {
    const char* prefs;
    int mode;
  } cases[] = {{"", 2},
               {R"({"knobMode":"jump"})", 0},
               {R"({"knobMode":"pickup"})", 1},
               {R"({"knobMode":"scaling"})", 2},
               {R"({"knobMode":1})", 2},
               {R"(["jump"])", 2},
               {"{broken", 2}};
  // Empty, non-string, non-object and unparsable preferences all give mode 2, the scaling mode.
  CcHost host;
  EXPECT_EQ(host.P().CcMap().knobMode.load(), 2); // nothing stored yet
  for (const Case& c : cases) {
    // Forcing jump (0) first means a case expecting 2 proves UsePrefs set scaling, rather than
    // leaving an earlier mode in place.
    host.P().UseKnobMode("jump");
    host.P().UsePrefs(c.prefs);
    EXPECT_EQ(host.P().CcMap().knobMode.load(), c.mode) << c.prefs;
  }
}

TEST(Corvel9CcMap, SharedControllerMovesEachTargetWithItsOwnMemory)
{
  CcHost host;
  host.P().SetParamCc(kParamDynamicsSens, kCc);
  host.P().SetParamCc(kParamBalance, kCc);
  host.P().SetParameterValue(kParamDynamicsSens, 0.2);
  host.P().SetParameterValue(kParamBalance, 0.6);
  // The values are read back after setting so the expectations use the stored, step-rounded starts
  // rather than 0.2 and 0.6.
  const double a = Norm(host, kParamDynamicsSens);
  const double b = Norm(host, kParamBalance);
  SendCc(host, kCc, 64);
  SendCc(host, kCc, 96);
  // Both targets share controller 20 yet each scales from its own start: a + (1 - a) * 32/63, with
  // 64 as the shared reference.
  EXPECT_NEAR(Norm(host, kParamDynamicsSens), a + (1.0 - a) * 32.0 / 63.0, HalfStep(host, kParamDynamicsSens));
  EXPECT_NEAR(Norm(host, kParamBalance), b + (1.0 - b) * 32.0 / 63.0, 1e-3);
}

TEST(Corvel9CcMap, ControllersAbove119NeverDriveAnything)
{
  CcHost host;
  host.P().UseKnobMode("jump");
  host.P().SetParamCc(kTarget, 120);
  // Written as a host parameter point rather than through SetParamCc, so the audio-thread path a
  // host uses is checked as well.
  host.P().ProcessParamPoint(CcMapParam(kParamBalance), (125 + 1) / 128.0, 0); // a host may store one too
  host.Process(8);
  // The stored parameter keeps 120 while the live map holds -1, so the controller stays unmapped
  // even though the value is saved.
  EXPECT_DOUBLE_EQ(host.P().GetParam(CcMapParam(kTarget))->Value(), 120.0);
  EXPECT_EQ(host.P().CcMap().ccForTarget[kTarget].load(), -1);
  EXPECT_EQ(host.P().CcMap().ccForTarget[kParamBalance].load(), -1);
  const double target = Norm(host, kTarget);
  const double balance = Norm(host, kParamBalance);
  for (int cc : {120, 125})
    for (int v : {0, 127})
      SendCc(host, cc, v);
  EXPECT_EQ(Norm(host, kTarget), target);
  EXPECT_EQ(Norm(host, kParamBalance), balance);
  // No learn state and no assignments appear for either controller above 119.
  EXPECT_EQ(MidiLearnStateJson(host.P().CcMap()), R"({"active":false,"selectedParamIdx":null,"assignments":{}})");
}

TEST(Corvel9CcMap, LearnWithoutTargetMovesNothingAndBuiltInsStillAct)
{
  CcHost host;
  host.OpenEditor();
  host.P().UseKnobMode("jump");
  host.P().SetParamCc(kTarget, kCc);
  host.P().SetActionCc(1, kCc + 1);
  host.P().Request(R"({"op":"setActive","active":true})");
  // The tick delivers the setActive reply, and the page is then cleared so only messages caused by
  // the controllers below are counted.
  host.Tick();
  host.Page().Clear();
  const double before = Norm(host, kTarget);
  SendCc(host, kCc, 127);
  SendCc(host, kCc + 1, 127);
  SendCc(host, 1, 127); // modulation wheel, not assigned
  host.Tick();
  EXPECT_EQ(Norm(host, kTarget), before);
  EXPECT_TRUE(host.P().patchSteps.empty());
  EXPECT_TRUE(host.Page().Messages(kMsgTagMidiLearnState).empty()); // nothing captured
  // Controller 1 still reaches the modulation wheel at full (127 gives 1.0) while learn is active.
  EXPECT_DOUBLE_EQ(host.P().ModWheel(), 1.0);
}

TEST(Corvel9CcMap, ActionStepsOncePerRiseThrough64)
{
  CcHost host;
  host.P().SetActionCc(1, 22);
  host.P().SetActionCc(0, 23);
  host.P().SetParamCc(kTarget, 22); // an action controller may drive a target too
  host.P().UseKnobMode("jump");
  for (int v : {127, 127, 127})
    SendCc(host, 22, v);
  // Three 127s give one step, since only the first crosses upward. Then 30 re-arms and 64 steps
  // again, while 100 stays above the threshold. Action 0 on controller 23 then adds -1.
  host.Tick();
  for (int v : {30, 64, 100})
    SendCc(host, 22, v);
  host.Tick();
  SendCc(host, 23, 64);
  host.Tick();
  EXPECT_EQ(host.P().patchSteps, (std::vector<int>{1, 1, -1}));
  // The same controller 22 also drove the target in jump mode, ending at its last value, 100.
  EXPECT_NEAR(Norm(host, kTarget), 100.0 / 127.0, HalfStep(host, kTarget));

  // A new assignment forgets the last value: the first message of 64 or more steps again.
  host.P().SetActionCc(1, 22);
  SendCc(host, 22, 100);
  host.Tick();
  EXPECT_EQ(host.P().patchSteps.back(), 1);
  EXPECT_EQ(host.P().patchSteps.size(), 4u);

  // Out-of-range assignments clear.
  host.P().SetActionCc(1, 120);
  host.P().SetActionCc(0, -5);
  EXPECT_EQ(host.P().CcMap().actionCc[1].load(), -1);
  EXPECT_EQ(host.P().CcMap().actionCc[0].load(), -1);
}

TEST(Corvel9CcMap, SlotKnobTargetFollowsTheEffect)
{
  // Slot 1, third knob: the chorus-like type 3 shows value 5 there, type 1 value 2, type 2 has
  // only two knobs.
  const int target = FxValueParam(0, 2);
  CcHost host;
  host.P().UseKnobMode("jump");
  host.P().SetParamCc(target, 23);
  // Type 3 maps the third knob to value 5, so the shown value 2 must stay untouched while value 5
  // moves.
  host.SetPlain(FxTypeParam(0), 3);
  host.P().SetParameterValue(FxValueParam(0, 2), 0.5);
  const double shownFirst = Norm(host, FxValueParam(0, 2));
  SendCc(host, 23, 127);
  EXPECT_DOUBLE_EQ(Norm(host, FxValueParam(0, 5)), 1.0);
  EXPECT_EQ(Norm(host, FxValueParam(0, 2)), shownFirst);

  host.SetPlain(FxTypeParam(0), 1);
  SendCc(host, 23, 0);
  EXPECT_DOUBLE_EQ(Norm(host, FxValueParam(0, 2)), 0.0);
  EXPECT_DOUBLE_EQ(Norm(host, FxValueParam(0, 5)), 1.0);

  host.SetPlain(FxTypeParam(0), 2);
  std::vector<double> before;
  for (int v = 0; v < 8; ++v)
    before.push_back(Norm(host, FxValueParam(0, v)));
  SendCc(host, 23, 90);
  for (int v = 0; v < 8; ++v)
    EXPECT_EQ(Norm(host, FxValueParam(0, v)), before[static_cast<std::size_t>(v)]) << v;
  // The last stored value is still the 0 sent under type 1; the message sent while type 2 has no
  // third knob left the memory unchanged.
  EXPECT_EQ(host.P().CcMap().lastCcValue[target].load(), 0); // the memory was not touched
}

TEST(Corvel9CcMap, MappedChangeReachesThePageNotTheHost)
{
  CcHost host;
  host.OpenEditor();
  host.P().UseKnobMode("jump");
  host.P().SetParamCc(kTarget, kCc);
  // The tick flushes what the assignment sent, and both recorders are cleared so only the
  // controller change is observed.
  host.Tick();
  host.Binding().Clear();
  host.Page().Clear();
  SendCc(host, kCc, 127);
  EXPECT_DOUBLE_EQ(Norm(host, kTarget), 1.0);
  host.Tick();
  EXPECT_EQ(host.Binding().Count(RecordingBinding::EKind::kInform), 0);
  EXPECT_EQ(host.Binding().Count(RecordingBinding::EKind::kBegin), 0);
  EXPECT_TRUE(host.Page().Messages(kMsgTagParamRealValue).empty());
  // The page learns of the change only through a single SPVFD message carrying the target index
  // and its normalized value.
  const auto values = host.Page().OfKind("SPVFD");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].ints.at(0), kTarget);
  EXPECT_NEAR(values[0].doubles.at(0), 1.0, 1e-6);
}

TEST(Corvel9CcMap, AssignmentInformsTheHostAndResetsTheMemory)
{
  CcHost host;
  host.Binding().Clear();
  host.P().SetParamCc(kTarget, kCc);
  // Assigning a controller informs the host exactly once, through the stored map parameter.
  ASSERT_EQ(host.Binding().Count(RecordingBinding::EKind::kInform), 1);
  EXPECT_DOUBLE_EQ(host.P().GetParam(CcMapParam(kTarget))->Value(), kCc);
  EXPECT_EQ(host.P().CcMap().ccForTarget[kTarget].load(), kCc);
  SendCc(host, kCc, 64);
  EXPECT_EQ(host.P().CcMap().lastCcValue[kTarget].load(), 64);
  // Reassigning the same controller still resets the last value to -1 and the scaling reference to
  // -1.0, so the next message only records.
  host.P().SetParamCc(kTarget, kCc); // the same controller again still resets
  EXPECT_EQ(host.P().CcMap().lastCcValue[kTarget].load(), -1);
  EXPECT_EQ(host.P().CcMap().scaleRef[kTarget].load(), -1.0);

  host.P().SetParamCc(kTarget, 130); // outside 0..127 clears
  EXPECT_DOUBLE_EQ(host.P().GetParam(CcMapParam(kTarget))->Value(), -1.0);
  // kNumSoundParams is one past the last target, so this call changes nothing.
  host.P().SetParamCc(kNumSoundParams, 5); // not a target: nothing
  host.P().SetParamCc(kTarget, 7);
  host.P().SetActionCc(0, 9);
  // Clearing everything sets every target's stored controller and the action controllers back to
  // -1.
  host.P().MidiMapClearAll();
  for (int t = 0; t < kNumSoundParams; ++t)
    ASSERT_DOUBLE_EQ(host.P().GetParam(CcMapParam(t))->Value(), -1.0) << t;
  EXPECT_EQ(host.P().CcMap().actionCc[0].load(), -1);
}

} // namespace
} // namespace cv9::test
