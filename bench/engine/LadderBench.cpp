// Cost of one ladder filter per internal sample on its two stage paths (scalar and AVX2), at 1x
// (four sub-steps) and at 4x (one), with per-sample coefficient updates (resonance above 0.6).
#include "engine/CpuFeatures.h"
#include "engine/LadderFilter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void ladderCase(benchmark::State& state, bool vector, double rate)
{
  if (vector && !cv9::dsp::kCpuHasAvx2) {
    state.SkipWithError("no AVX2");
    return;
  }
  cv9::dsp::LadderFilter f;
  f.setVectorPath(vector);
  f.prepare(rate);
  double x = 0.1, y = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      f.setCutoffAndResonance(800.0, 0.9);
      y += f.process(x);
      x = -x;
    }
  }
  benchmark::DoNotOptimize(y);
  state.counters["sample"] =
      benchmark::Counter(64.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const int kRegistered = [] {
  for (double rate : {48000.0, 192000.0}) {
    for (bool vector : {false, true}) {
      const std::string name =
          std::string("Ladder/") + (vector ? "avx2/" : "scalar/") + std::to_string(static_cast<int>(rate));
      benchmark::RegisterBenchmark(name.c_str(), ladderCase, vector, rate);
    }
  }
  return 0;
}();

} // namespace
