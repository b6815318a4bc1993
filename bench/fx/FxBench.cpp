// Effect benchmarks: ns per frame of each effect and mode at 48 and 192 kHz, the typical and heavy
// five-slot chains in 64-frame blocks, the cost of each reset and of a 30 s silent tail.
#include "bench/fx/FxCases.h"
#include "fx/dsp/EffectFactory.h"
#include "fx/dsp/EffectRack.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <xmmintrin.h>

namespace {

using namespace cv9::dsp;
using cv9::bench::FxCase;
using cv9::bench::FxChainSlot;
using cv9::bench::FxSetting;

constexpr int kBlock = 64;

// Flush-to-zero and denormals-are-zero, as the audio thread runs.
class FlushDenormals {
public:
  FlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040); }
  ~FlushDenormals() { _mm_setcsr(mSaved); }

private:
  unsigned mSaved;
};

void setNsPerFrame(benchmark::State& state, double framesPerIteration)
{
  state.counters["ns_per_frame"] = benchmark::Counter(
      framesPerIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One effect in one mode: blocks of 64 frames of noise, the crossfade modes kept fading.
void runEffect(benchmark::State& state, const FxCase* c, double rate)
{
  FlushDenormals ftz;
  const auto effect = makeEffect(c->type);
  EffectBase* e = effect.get();
  e->prepare(rate);
  for (const FxSetting& s : c->settings)
    e->setParam(s.index, s.value);
  const auto source = cv9::bench::FxNoiseBlock(1, kBlock);
  std::vector<double> left(kBlock), right(kBlock);
  const std::string mode = c->mode;
  long long frames = 0;
  const long long toggleEvery = static_cast<long long>(0.025 * rate); // mid-fade all the time
  bool flip = false;
  for (auto _ : state) {
    if (mode == "crossfade" && frames % toggleEvery < kBlock) {
      flip = !flip;
      if (c->type == kFxDelay)
        e->setParam(2, flip ? 0.6 : 0.5);
      else
        e->setParam(0, flip ? 1.0 : 0.0); // Hall <-> Room, the incoming core is still fading
    }
    left = source;
    right = source;
    e->processBlock(left.data(), right.data(), kBlock);
    benchmark::DoNotOptimize(left.data());
    frames += kBlock;
  }
  setNsPerFrame(state, kBlock);
}

void loadChain(EffectRack& rack, const std::vector<FxChainSlot>& chain)
{
  for (int slot = 0; slot < static_cast<int>(chain.size()); ++slot) {
    rack.setSlotType(slot, chain[slot].type);
    for (const FxSetting& s : chain[slot].settings)
      rack.setParam(slot, s.index, s.value);
  }
}

// Times 64-frame blocks of noise through the rack and then `extra` (when given), at 120 BPM.
void timeChain(benchmark::State& state, EffectRack& rack, EffectBase* extra, unsigned seed)
{
  const auto source = cv9::bench::FxNoiseBlock(seed, kBlock);
  std::vector<double> left(kBlock), right(kBlock);
  for (auto _ : state) {
    left = source;
    right = source;
    rack.setTempo(120.0);
    rack.processBlock(left.data(), right.data(), kBlock);
    if (extra != nullptr)
      extra->processBlock(left.data(), right.data(), kBlock);
    benchmark::DoNotOptimize(left.data());
  }
  setNsPerFrame(state, kBlock);
}

void FxChainTypical(benchmark::State& state)
{
  FlushDenormals ftz;
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  loadChain(*rack, cv9::bench::TypicalFxChain());
  timeChain(state, *rack, nullptr, 2);
}

// The heavy chain plus a Room reverb after it: the steady cost of a Hall-to-Room crossfade
// without one.
void FxChainHeavy(benchmark::State& state)
{
  FlushDenormals ftz;
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  loadChain(*rack, cv9::bench::HeavyFxChain());
  const auto roomEffect = makeEffect(kFxReverb);
  EffectBase* room = roomEffect.get();
  room->prepare(48000);
  for (const FxSetting& s : cv9::bench::FxSettingsOf("Reverb", "Room"))
    room->setParam(s.index, s.value);
  timeChain(state, *rack, room, 3);
}

// The cost of one reset after the effect has run (the audio thread runs it for automated
// bypass, type and mode changes).
void runReset(benchmark::State& state, const FxCase* c)
{
  FlushDenormals ftz;
  const auto effect = makeEffect(c->type);
  EffectBase* e = effect.get();
  e->prepare(48000);
  for (const FxSetting& s : c->settings)
    e->setParam(s.index, s.value);
  auto block = cv9::bench::FxNoiseBlock(4, kBlock);
  for (int i = 0; i < 100; ++i)
    e->processBlock(block.data(), block.data(), kBlock);
  for (auto _ : state) {
    e->reset();
    benchmark::ClobberMemory();
  }
  state.counters["ms"] =
      benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One effect in a rack slot in the mode the case names, blocks of 64 frames of noise; with
// `moved`, the value `index` gets a new setting every block (a sweep of 0.3 to 0.7 and back, as
// automation moves it), so the slot always glides it.
void runAutomated(benchmark::State& state, const FxCase* c, int index, bool moved)
{
  FlushDenormals ftz;
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  rack->setSlotType(0, c->type);
  for (const FxSetting& s : c->settings)
    rack->setParam(0, s.index, s.value);
  const auto source = cv9::bench::FxNoiseBlock(6, kBlock);
  std::vector<double> left(kBlock), right(kBlock);
  long long block = 0;
  for (auto _ : state) {
    if (moved) {
      const double phase = static_cast<double>(block % 400) / 200.0; // 0..2
      rack->setParam(0, index, 0.3 + 0.4 * (phase < 1.0 ? phase : 2.0 - phase));
    }
    ++block;
    left = source;
    right = source;
    rack->setTempo(120.0);
    rack->processBlock(left.data(), right.data(), kBlock);
    benchmark::DoNotOptimize(left.data());
  }
  setNsPerFrame(state, kBlock);
}

// The value each type's automated case moves: a glide value whose change costs the most work.
struct AutomatedCase {
  const char* name;
  const char* mode;
  int index;
};
constexpr AutomatedCase kAutomated[] = {
    {"SynthChorus", "I", 3},         // amount
    {"StudioChorus", "1", 1},        // width
    {"DigitalChorus", "4voices", 0}, // rate
    {"Delay", "steady", 5},          // tone
    {"Phaser", "12pole", 4},         // centre
    {"Flanger", "normal", 3},        // manual
    {"EQ3Band", "boost", 2},         // mid gain
    {"Compressor", "Opto", 0},       // threshold
    {"Distortion", "Overdrive", 1},  // drive
    {"Reverb", "Hall", 3},           // damping
    {"PitchChorus", "default", 0},   // pitch A
};

// A 30 s silent tail after a second of noise, as the audio thread runs it.
void runTail(benchmark::State& state, const FxCase* c)
{
  FlushDenormals ftz;
  const auto effect = makeEffect(c->type);
  EffectBase* e = effect.get();
  const int frames = 48000 * 30;
  std::vector<double> left(frames), right(frames);
  for (auto _ : state) {
    state.PauseTiming();
    e->prepare(48000);
    for (const FxSetting& s : c->settings)
      e->setParam(s.index, s.value);
    auto noise = cv9::bench::FxNoiseBlock(5, 48000);
    e->processBlock(noise.data(), noise.data(), 48000);
    std::fill(left.begin(), left.end(), 0.0);
    std::fill(right.begin(), right.end(), 0.0);
    state.ResumeTiming();
    for (int i = 0; i < frames; i += kBlock)
      e->processBlock(left.data() + i, right.data() + i, kBlock);
    benchmark::DoNotOptimize(left.data());
  }
  setNsPerFrame(state, frames);
}

[[maybe_unused]] const bool registered = [] {
  for (const FxCase& c : cv9::bench::FxCases()) {
    for (double rate : {48000.0, 192000.0}) {
      const std::string name =
          std::string("Fx/") + c.name + "/" + c.mode + "/" + std::to_string(static_cast<int>(rate));
      benchmark::RegisterBenchmark(name.c_str(), runEffect, &c, rate);
    }
  }
  std::string last;
  for (const FxCase& c : cv9::bench::FxCases()) {
    if (c.name == last)
      continue;
    last = c.name;
    benchmark::RegisterBenchmark((std::string("FxReset/") + c.name + "/48000").c_str(), runReset, &c);
    benchmark::RegisterBenchmark((std::string("FxTail/") + c.name + "/48000").c_str(), runTail, &c)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  for (const AutomatedCase& a : kAutomated) {
    for (const FxCase& c : cv9::bench::FxCases()) {
      if (std::string(c.name) != a.name || std::string(c.mode) != a.mode)
        continue;
      for (bool moved : {false, true}) {
        const std::string name = std::string("FxAutomated/") + c.name + "/" + (moved ? "moved" : "static") + "/48000";
        benchmark::RegisterBenchmark(name.c_str(), runAutomated, &c, a.index, moved);
      }
    }
  }
  benchmark::RegisterBenchmark("FxChain/typical/48000", FxChainTypical);
  benchmark::RegisterBenchmark("FxChain/heavy/48000", FxChainHeavy);
  return true;
}();

} // namespace
