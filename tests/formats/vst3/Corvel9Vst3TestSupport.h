// The product bundles in the test host: paths, a sandboxed instance, and readers for the state's
// value block.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testhost/TestSandbox.h"
#include "pluginterfaces/base/smartpointer.h"
#include "tests/framework/vst3/Vst3TestHost.h"

namespace cv9::test {

using iplug::test::LoadedBundle;
using iplug::test::PluginInstance;
using iplug::test::TestHostContext;
using iplug::test::TestRunLoop;

inline std::string InstrumentBinary() { return iplug::test::BundleBinary(CV9_INSTRUMENT_BUNDLE); }
inline std::string FxBinary() { return iplug::test::BundleBinary(CV9_FX_BUNDLE); }

constexpr int kNumParams = 378;
constexpr Steinberg::Vst::ParamID kMidiBase = 0x10000000;

// A sandbox (no real home or temporary folder is touched), a bundle and one instance whose host
// offers a run loop.
struct HostedCorvel9 {
  explicit HostedCorvel9(const std::string& binary) : bundle(binary), context(&runLoop), plug(bundle, &context) {}
  iplug::test::TestSandbox sandbox;
  LoadedBundle bundle;
  TestRunLoop runLoop;
  TestHostContext context;
  PluginInstance plug;
};

// The plain value of parameter p (0..180) in the state's value block.
inline double StateValue(const std::vector<std::uint8_t>& state, int p)
{
  double v = 0.0;
  std::memcpy(&v, state.data() + 8 * p, sizeof v);
  return v;
}

} // namespace cv9::test
