// Every way a parameter value enters the plug-in: which overrides run, whether the host is told,
// and whether (and when) the page gets an echo.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testhost/HeadlessHost.h"
#include "tests/framework/testhost/TestPlug.h"

namespace iplug::test {
namespace {

using Host = HeadlessHost<TestPlugVST3>;
using Kind = RecordingBinding::EKind;

// Gathers the host informs as {index, normalized value}, in the order the binding recorded them.
std::vector<std::pair<int, double>> Informs(const RecordingBinding& binding)
{
  std::vector<std::pair<int, double>> out;
  for (const auto& e : binding.EventsOfKind(Kind::kInform))
    out.emplace_back(e.paramIdx, e.value);
  return out;
}

// Gathers each SPVFD page entry as its first int (the parameter index) and its first double (the
// value).
std::vector<std::pair<int, double>> Echoes(const PageLog& page)
{
  std::vector<std::pair<int, double>> out;
  for (const auto& e : page.OfKind("SPVFD"))
    out.emplace_back(e.ints.at(0), e.doubles.at(0));
  return out;
}

// One row of the table below. act performs the change, and the three vectors are the exact
// expected logs, compared in order.
struct PathCase {
  const char* name;
  std::function<void(Host&)> act;
  std::vector<std::string> calls;              // overrides reached, in order
  std::vector<std::pair<int, double>> informs; // host told {index, normalized}
  std::vector<std::pair<int, double>> echoes;  // SPVFD on the next tick
};

// Mode is an enum of three values: normalized 0.4 stores 1, which reads back as 0.5.
const std::vector<PathCase> kPaths = {
    {"SetParameterValue",
     [](Host& h) { h.GetPlug().SetParameterValue(kMode, 0.4); },
     {"OnParamChange(1)"},
     {{kMode, 0.5}},
     {}},
    {"SendParameterValueFromUI",
     [](Host& h) { h.GetPlug().SendParameterValueFromUI(kMode, 0.4); },
     {"OnParamChange(1)", "OnParamChangeUI(1,kUI)"},
     {{kMode, 0.5}},
     {}},
    {"PageSPVFUI",
     [](Host& h) { h.View().SetParam(kLevel, 0.25); },
     {"OnParamChange(0)", "OnParamChangeUI(0,kUI)"},
     {{kLevel, 0.25}},
     {}},
    {"HostAutomation",
     [](Host& h) { h.GetPlug().SetParameterValueFromHost(kMode, 1.0, 17); },
     {"OnParamChange(1)"},
     {},
     {{kMode, 1.0}}},
    {"HostAutomationThroughProcess",
     [](Host& h) {
       // The points reach OnParamChange in array order, cutoff before level, and both come before
       // ProcessBlock.
       const HostAutomation points[] = {{kCutoff, 3, 0.5}, {kLevel, 0, 0.75}};
       h.Process(8, {}, {}, points);
     },
     {"OnParamChange(2)", "OnParamChange(0)", "ProcessBlock(8)"},
     {},
     {{kCutoff, 0.5}, {kLevel, 0.75}}},
    {"HostPointEqualToCurrentValueIsSkipped",
     // Level's default is 0.5: the host echoing our own value back changes nothing.
     [](Host& h) { h.GetPlug().SetParameterValueFromHost(kLevel, 0.5, 0); },
     {},
     {},
     {}},
    {"HostPointThatConstrainsToCurrentValueIsSkipped",
     // Mode 0 is stored; 0.2 constrains to 0 as well.
     [](Host& h) { h.GetPlug().SetParameterValueFromHost(kMode, 0.2, 0); },
     {},
     {},
     {}},
    {"OnParamResetDefault",
     [](Host& h) { h.GetPlug().OnParamReset(kReset); },
     {"OnParamReset(kReset)", "OnParamChange(0)", "OnParamChange(1)", "OnParamChange(2)", "OnParamChange(3)"},
     {},
     {}},
    {"StateRestore",
     [](Host& h) { h.LoadState(h.SaveState()); },
     {"OnParamChange(0)", "OnParamChange(1)", "OnParamChange(2)", "OnParamChange(3)"},
     {},
     {}},
    {"FrameworkOnParamChangeIgnoresBadIndex",
     [](Host& h) {
       // The base-class OnParamChange is called directly with indices just outside
       // 0..kNumTestParams-1. No override runs.
       h.GetPlug().IPlugAPIBase::OnParamChange(-1, kUI);
       h.GetPlug().IPlugAPIBase::OnParamChange(kNumTestParams, kHost, 0);
     },
     {},
     {},
     {}},
    {"BadIndexOnEveryEntry",
     [](Host& h) {
       // Every entry point ignores an out-of-range index: no override runs, the host is not
       // informed, and no echo follows.
       auto& p = h.GetPlug();
       p.SetParameterValue(kNumTestParams, 0.5);
       p.SendParameterValueFromUI(-1, 0.5);
       p.SetParameterValueFromHost(kNumTestParams, 0.5, 0);
       p.InformHostOfParamChange(-1, 0.5);
     },
     {},
     {},
     {}},
};

class ParamChangePaths : public ::testing::TestWithParam<PathCase> {};

// Each row starts on a fresh prepared host with the editor open. The logs are cleared after setup,
// so only the effects of act are compared.
TEST_P(ParamChangePaths, OverridesHostAndEcho)
{
  const PathCase& c = GetParam();
  Host host;
  host.Prepare(48000.0, 64);
  host.OpenEditor();
  host.GetPlug().ClearCalls();
  host.Binding().Clear();
  host.Page().Clear();

  c.act(host);

  std::vector<std::string> calls = host.GetPlug().Calls();
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(Informs(host.Binding()), c.informs);
  // None of the paths puts an SPVFD on the page straight away; echoes wait for the timer tick.
  EXPECT_TRUE(Echoes(host.Page()).empty()) << "the echo waits for the timer";

  host.Tick();
  // In this table, only host-originated changes are echoed, and those changes never inform the
  // host. Changes from the plug or the UI inform the host and are not echoed.
  EXPECT_EQ(Echoes(host.Page()), c.echoes);
  // Whatever the path, the tick sends nothing more on a second run.
  host.Page().Clear();
  // The first tick drains the echo queue, so a second tick must add nothing.
  host.Tick();
  EXPECT_TRUE(Echoes(host.Page()).empty());
}

// Each row's name becomes its test name, so names must be unique, valid identifiers.
INSTANTIATE_TEST_SUITE_P(Table, ParamChangePaths, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected log: Begin and End for kGain, nothing for the bad index, then one Inform per parameter
// carrying its current normalized value, then a single Dirty.
TEST(ParamChangeGestures, BeginEndAndDirtyReachTheHost)
{
  Host host;
  auto& plug = host.GetPlug();
  plug.BeginInformHostOfParamChangeFromUI(kGain);
  plug.EndInformHostOfParamChangeFromUI(kGain);
  plug.BeginInformHostOfParamChangeFromUI(kNumTestParams); // no such parameter: nothing
  // Set bypasses every override and the host, yet DirtyParametersFromUI still reports the new
  // value in that parameter's Inform.
  plug.GetParam(kLevel)->Set(0.3);
  plug.DirtyParametersFromUI();

  const auto events = host.Binding().Events();
  ASSERT_EQ(events.size(), 2u + kNumTestParams + 1u);
  EXPECT_EQ(events[0].kind, Kind::kBegin);
  EXPECT_EQ(events[0].paramIdx, kGain);
  EXPECT_EQ(events[1].kind, Kind::kEnd);
  for (int i = 0; i < kNumTestParams; ++i) {
    EXPECT_EQ(events[2 + i].kind, Kind::kInform);
    EXPECT_EQ(events[2 + i].paramIdx, i);
    EXPECT_DOUBLE_EQ(events[2 + i].value, plug.GetParam(i)->GetNormalized());
  }
  EXPECT_EQ(events.back().kind, Kind::kDirty);
  EXPECT_TRUE(plug.Calls().empty()) << "gestures and dirty run no override";
}

TEST(ParamChangeWithoutBinding, ChangesStillApply)
{
  // An instance nobody has bound yet (before the adapter attaches) must not crash or lose changes.
  std::unique_ptr<TestPlugVST3> plug(ConstructPlugLocked<TestPlugVST3>(InstanceInfo{}));
  // With no binding attached, the value still changes.
  plug->SendParameterValueFromUI(kLevel, 0.8);
  EXPECT_DOUBLE_EQ(plug->GetParam(kLevel)->Value(), 0.8);
  plug->BeginInformHostOfParamChangeFromUI(kLevel);
  // Without a binding, a resize request returns false even with platform resize on and a new size.
  EXPECT_FALSE(plug->EditorResizeFromUI(500, 400, true));
}

} // namespace
} // namespace iplug::test
