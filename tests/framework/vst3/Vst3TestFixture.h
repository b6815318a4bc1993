// Shared set-up of the adapter tests: the two test bundles and one instance in a host.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pluginterfaces/base/smartpointer.h"
#include "tests/framework/vst3/Vst3TestHost.h"

namespace iplug::test {

inline std::string SynthBinary() { return BundleBinary(CV9_TEST_SYNTH_BUNDLE); }
inline std::string FxBinary() { return BundleBinary(CV9_TEST_FX_BUNDLE); }

// Parameter indexes of the test plug-in.
enum { kTestLevel, kTestMode, kTestCutoff, kTestGain, kTestLocked, kTestNumParams };
// The hidden controller parameters: controller cc on channel 1 is kMidiBase + cc.
constexpr Steinberg::Vst::ParamID kMidiBase = 0x10000000;

// A bundle, a host context (with a run loop, so ticks are fired by hand) and one instance.
struct HostedPlugin {
  explicit HostedPlugin(const std::string& binary) : bundle(binary), context(&runLoop), plug(bundle, &context) {}
  LoadedBundle bundle;
  TestRunLoop runLoop;
  TestHostContext context;
  PluginInstance plug;
};

// Controller cc at 127 on channel 1 through its hidden parameter, in a short block (the test
// plug-in acts on some on its next tick).
inline void SendController(PluginInstance& plug, int cc)
{
  TestParameterChanges changes;
  changes.Add(kMidiBase + static_cast<Steinberg::Vst::ParamID>(cc), 0, 1.0);
  plug.Process(16, nullptr, &changes);
}

inline double Peak(const std::vector<double>& channel, int n)
{
  double peak = 0.0;
  for (int i = 0; i < n; ++i)
    peak = std::max(peak, std::fabs(channel[static_cast<std::size_t>(i)]));
  return peak;
}

inline bool AllFinite(const std::vector<double>& channel, int n)
{
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(channel[static_cast<std::size_t>(i)]))
      return false;
  return true;
}

} // namespace iplug::test
