// Effect benchmarks: ns per frame of each effect and mode at 48 and 192 kHz, the typical and heavy
// five-slot chains in 64-frame blocks, the cost of each reset and of a 30 s silent tail.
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

constexpr int kBlock = 64;

// Flush-to-zero and denormals-are-zero, as the audio thread runs.
class FlushDenormals {
public:
  FlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040); }
  ~FlushDenormals() { _mm_setcsr(mSaved); }

private:
  unsigned mSaved;
};

struct Setting {
  int index;
  double value;
};

struct Case {
  const char* name;
  const char* mode;
  int type;
  std::vector<Setting> settings;
};

const std::vector<Case>& cases()
{
  static const std::vector<Case> all = {
      {"SynthChorus", "I", kFxSynthChorus, {{0, 0}, {1, 0}, {2, 0.5}, {3, 1}}},
      {"SynthChorus", "I+II", kFxSynthChorus, {{0, 1}, {1, 1}, {2, 0.5}, {3, 1}}},
      {"StudioChorus", "1", kFxStudioChorus, {{0, 0}, {1, 0.5}}},
      {"DigitalChorus", "1voice", kFxDigitalChorus, {{0, 0.4}, {1, 0.5}, {3, 0.3}, {4, 0.5}, {5, 0}, {6, 0.3}}},
      {"DigitalChorus", "4voices", kFxDigitalChorus, {{0, 0.4}, {1, 0.5}, {3, 0.3}, {4, 0.5}, {5, 1}, {6, 0.3}}},
      {"Delay", "steady", kFxDelay, {{0, 1}, {2, 0.6}, {4, 0.5}, {5, 0.5}, {6, 0.5}, {7, 0.4}}},
      {"Delay", "crossfade", kFxDelay, {{0, 1}, {2, 0.6}, {4, 0.5}, {5, 0.5}, {6, 0.5}, {7, 0.4}}},
      {"Phaser", "4pole", kFxPhaser, {{0, 0.4}, {1, 0.7}, {2, 0.5}, {3, 0}, {4, 0.5}, {5, 1}, {6, 0.5}}},
      {"Phaser", "12pole", kFxPhaser, {{0, 0.4}, {1, 0.7}, {2, 0.5}, {3, 1}, {4, 0.5}, {5, 1}, {6, 0.5}}},
      {"Flanger", "normal", kFxFlanger, {{0, 0.3}, {1, 0.5}, {2, 0.5}, {3, 0.4}, {4, 1}, {5, 0.5}}},
      {"Flanger", "tzf", kFxFlanger, {{0, 0.3}, {1, 0.5}, {2, 0.5}, {3, 0.4}, {4, 1}, {5, 0.5}, {7, 1}}},
      {"EQ3Band", "boost", kFxEQ, {{0, 0.7}, {2, 0.3}, {4, 0.8}}},
      {"Compressor", "Clean", kFxCompressor, {{0, 0.6}, {1, 0.5}, {5, 0}}},
      {"Compressor", "Opto", kFxCompressor, {{0, 0.6}, {1, 0.5}, {5, 1.0 / 3}}},
      {"Compressor", "FET", kFxCompressor, {{0, 0.6}, {1, 0.5}, {5, 2.0 / 3}}},
      {"Compressor", "VariMu", kFxCompressor, {{0, 0.6}, {1, 0.5}, {5, 1}}},
      {"Distortion", "Clip", kFxDistortion, {{0, 0}, {1, 0.5}}},
      {"Distortion", "Overdrive", kFxDistortion, {{0, 0.25}, {1, 0.5}}},
      {"Distortion", "Waveshaper", kFxDistortion, {{0, 0.5}, {1, 0.5}}},
      {"Distortion", "Tube", kFxDistortion, {{0, 0.75}, {1, 0.5}}},
      {"Distortion", "Tape", kFxDistortion, {{0, 1}, {1, 0.5}}},
      {"Reverb", "Hall", kFxReverb, {{0, 0}, {1, 0.1}, {2, 0.6}, {3, 0.4}, {4, 0.8}, {5, 0.7}, {6, 0.5}, {7, 0.3}}},
      {"Reverb", "Plate", kFxReverb, {{0, 0.5}, {1, 0.1}, {2, 0.6}, {3, 0.4}, {4, 0.8}, {5, 0.7}, {6, 0.5}, {7, 0.3}}},
      {"Reverb", "Room", kFxReverb, {{0, 1}, {1, 0.1}, {2, 0.6}, {3, 0.4}, {4, 0.8}, {5, 0.7}, {6, 0.5}, {7, 0.3}}},
      {"Reverb",
       "crossfade",
       kFxReverb,
       {{0, 0}, {1, 0.1}, {2, 0.6}, {3, 0.4}, {4, 0.8}, {5, 0.7}, {6, 0.5}, {7, 0.3}}},
      {"PitchChorus",
       "default",
       kFxPitchChorus,
       {{0, 0.6}, {1, 0.4}, {2, 0.05}, {3, 0.1}, {4, 0.5}, {5, 0.3}, {6, 0.3}, {7, 0.5}}},
  };
  return all;
}

std::vector<double> noiseBlock(unsigned seed, int frames)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<double> v(frames);
  for (double& x : v)
    x = dist(rng);
  return v;
}

void setNsPerFrame(benchmark::State& state, double framesPerIteration)
{
  state.counters["ns_per_frame"] = benchmark::Counter(
      framesPerIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One effect in one mode: blocks of 64 frames of noise, the crossfade modes kept fading.
void runEffect(benchmark::State& state, const Case* c, double rate)
{
  FlushDenormals ftz;
  auto slot = std::make_unique<FxSlot>();
  EffectBase* e = slot->effectForType(c->type);
  e->prepare(rate);
  for (const Setting& s : c->settings)
    e->setParam(s.index, s.value);
  const auto source = noiseBlock(1, kBlock);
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

void setChain(EffectRack& rack, int slot, int type, const std::vector<Setting>& settings)
{
  rack.setSlotType(slot, type);
  for (const Setting& s : settings)
    rack.setParam(slot, s.index, s.value);
}

const std::vector<Setting>& settingsOf(const char* name, const char* mode)
{
  for (const Case& c : cases()) {
    if (std::string(c.name) == name && std::string(c.mode) == mode)
      return c.settings;
  }
  static const std::vector<Setting> none;
  return none;
}

// Times 64-frame blocks of noise through the rack and then `extra` (when given), at 120 BPM.
void timeChain(benchmark::State& state, EffectRack& rack, EffectBase* extra, unsigned seed)
{
  const auto source = noiseBlock(seed, kBlock);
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

// Compressor, Distortion, Digital Chorus, Delay, Hall.
void FxChainTypical(benchmark::State& state)
{
  FlushDenormals ftz;
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  setChain(*rack, 0, kFxCompressor, settingsOf("Compressor", "Clean"));
  setChain(*rack, 1, kFxDistortion, {{0, 0.25}, {1, 0.2}, {3, 0.5}});
  setChain(*rack, 2, kFxDigitalChorus, {{0, 0.4}, {1, 0.5}, {3, 0.3}, {4, 0.5}, {5, 1.0 / 3}, {6, 0.3}});
  setChain(*rack, 3, kFxDelay, settingsOf("Delay", "steady"));
  setChain(*rack, 4, kFxReverb, settingsOf("Reverb", "Hall"));
  timeChain(state, *rack, nullptr, 2);
}

// FET Compressor, 4-voice Digital Chorus, 12-pole Phaser, Pitch Chorus, Hall in the five slots,
// plus a Room reverb after them: the steady cost of a Hall-to-Room crossfade without one.
void FxChainHeavy(benchmark::State& state)
{
  FlushDenormals ftz;
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  setChain(*rack, 0, kFxCompressor, settingsOf("Compressor", "FET"));
  setChain(*rack, 1, kFxDigitalChorus, settingsOf("DigitalChorus", "4voices"));
  setChain(*rack, 2, kFxPhaser, settingsOf("Phaser", "12pole"));
  setChain(*rack, 3, kFxPitchChorus, settingsOf("PitchChorus", "default"));
  setChain(*rack, 4, kFxReverb, settingsOf("Reverb", "Hall"));
  auto roomSlot = std::make_unique<FxSlot>();
  EffectBase* room = roomSlot->effectForType(kFxReverb);
  room->prepare(48000);
  for (const Setting& s : settingsOf("Reverb", "Room"))
    room->setParam(s.index, s.value);
  timeChain(state, *rack, room, 3);
}

// The cost of one reset after the effect has run (the audio thread runs it for automated
// bypass, type and mode changes).
void runReset(benchmark::State& state, const Case* c)
{
  FlushDenormals ftz;
  auto slot = std::make_unique<FxSlot>();
  EffectBase* e = slot->effectForType(c->type);
  e->prepare(48000);
  for (const Setting& s : c->settings)
    e->setParam(s.index, s.value);
  auto block = noiseBlock(4, kBlock);
  for (int i = 0; i < 100; ++i)
    e->processBlock(block.data(), block.data(), kBlock);
  for (auto _ : state) {
    e->reset();
    benchmark::ClobberMemory();
  }
  state.counters["ms"] =
      benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A 30 s silent tail after a second of noise, as the audio thread runs it.
void runTail(benchmark::State& state, const Case* c)
{
  FlushDenormals ftz;
  auto slot = std::make_unique<FxSlot>();
  EffectBase* e = slot->effectForType(c->type);
  const int frames = 48000 * 30;
  std::vector<double> left(frames), right(frames);
  for (auto _ : state) {
    state.PauseTiming();
    e->prepare(48000);
    for (const Setting& s : c->settings)
      e->setParam(s.index, s.value);
    auto noise = noiseBlock(5, 48000);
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
  for (const Case& c : cases()) {
    for (double rate : {48000.0, 192000.0}) {
      const std::string name =
          std::string("Fx/") + c.name + "/" + c.mode + "/" + std::to_string(static_cast<int>(rate));
      benchmark::RegisterBenchmark(name.c_str(), runEffect, &c, rate);
    }
  }
  std::string last;
  for (const Case& c : cases()) {
    if (c.name == last)
      continue;
    last = c.name;
    benchmark::RegisterBenchmark((std::string("FxReset/") + c.name + "/48000").c_str(), runReset, &c);
    benchmark::RegisterBenchmark((std::string("FxTail/") + c.name + "/48000").c_str(), runTail, &c)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("FxChain/typical/48000", FxChainTypical);
  benchmark::RegisterBenchmark("FxChain/heavy/48000", FxChainHeavy);
  return true;
}();

} // namespace
