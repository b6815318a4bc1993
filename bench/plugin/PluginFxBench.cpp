// The effect chains through the effect-only edition as a host runs it: the typical and heavy
// chains of the effect benchmarks loaded through the slot parameters, 64-frame blocks of stereo
// noise into ProcessBlock at 48 kHz and 120 BPM. Cases: Plugin/FxChain/{typical,heavy}/48000
// (counter ns_per_frame). Compiled with the effect-only edition's build macros.
#include "bench/fx/FxCases.h"
#include "core/plugin/Corvel9.h"
#include "framework/testhost/HeadlessHost.h"
#include "params/ParamIndex.h"
#include "tests/core/plugin/CountingHostBinding.h"

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

namespace {

static_assert(cv9::kCorvel9FxEdition, "compiled as the effect-only edition");

using Host = iplug::test::HeadlessHost<cv9::Corvel9>;

constexpr int kBlock = 64;
constexpr double kRate = 48000.0;

void SetPlain(cv9::Corvel9& plug, int paramIdx, double plain)
{
  iplug::IParam* p = plug.GetParam(paramIdx);
  plug.SetParameterValue(paramIdx, p->ToNormalized(p->Constrain(plain)));
}

void PluginFxChain(benchmark::State& state, std::vector<cv9::bench::FxChainSlot> (*makeChain)(), unsigned seed)
{
  // Outlives the host, whose plug-in holds it; the test host's recording binding would allocate.
  cv9::test::CountingHostBinding binding;
  Host host;
  host.Prepare(kRate, kBlock);
  cv9::Corvel9& plug = host.GetPlug();
  plug.SetHostBinding(&binding);
  const auto chain = makeChain();
  for (int slot = 0; slot < static_cast<int>(chain.size()); ++slot) {
    SetPlain(plug, cv9::FxTypeParam(slot), chain[slot].type);
    for (const cv9::bench::FxSetting& s : chain[slot].settings)
      SetPlain(plug, cv9::FxValueParam(slot, s.index), s.value);
  }
  host.SetTimeInfo(120.0, 0.0, true);

  std::vector<double> left = cv9::bench::FxNoiseBlock(seed, kBlock);
  std::vector<double> right = left;
  const std::vector<std::span<double>> inputs{left, right};
  // Past the start-up duck and the slot switches.
  for (int i = 0; i < static_cast<int>(0.3 * kRate) / kBlock; ++i)
    host.Process(kBlock, {}, {}, {}, inputs);

  for (auto _ : state)
    benchmark::DoNotOptimize(host.Process(kBlock, {}, {}, {}, inputs));
  state.counters["ns_per_frame"] =
      benchmark::Counter(kBlock * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Plugin/FxChain/typical/48000", PluginFxChain, &cv9::bench::TypicalFxChain, 2u);
  benchmark::RegisterBenchmark("Plugin/FxChain/heavy/48000", PluginFxChain, &cv9::bench::HeavyFxChain, 3u);
  return true;
}();

} // namespace
