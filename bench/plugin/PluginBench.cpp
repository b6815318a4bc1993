// Cost of the plug-in class driven through the headless host: the whole ProcessBlock per host frame
// and per block (mean and p99) by voices per engine, oversampling, rate and block size; a dense
// controller stream; the heaviest idle tick. Cases: Plugin/ProcessBlock/<voices per engine>v/<F>x/
// <rate>/<block>, Plugin/CcStream, Plugin/OnIdle, Plugin/OnIdle/MksDump64 (64 DATs from the hardware
// input in one tick).
#include "params/ParamIndex.h"
#include "core/plugin/Corvel9.h"
#include "framework/testhost/HeadlessHost.h"
#include "midi/ports/FakeMidiPorts.h"
#include "midi/ports/MidiPortIo.h"
#include "tests/core/plugin/CountingHostBinding.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using cv9::Corvel9;
using Host = iplug::test::HeadlessHost<Corvel9>;

constexpr int kKeyModeDual = 3;
constexpr int kPolyphony24 = 4; // the last "Polyphony" choice
constexpr int kChordNotes = 24;

// A moving tone on both engines (offsets inside a tone block, normalized values): saw and
// triangle with cross modulation and sync, an LFO on pitch and filter, a short filter envelope and
// high resonance, so every voice keeps its modulation paths busy.
struct ToneValue {
  int offset;
  double normalized;
};
constexpr std::array<ToneValue, 10> kMovingTone{{
    {cv9::kToneVco1Wave, 0.0},
    {cv9::kToneVco2Wave, 1.0 / 3.0},
    {cv9::kToneVco1Mod, 0.5},
    {cv9::kToneVco2Mod, 0.5},
    {cv9::kToneVcfLfoAmount, 0.3},
    {cv9::kToneEnv1Attack, 0.045},
    {cv9::kToneEnv1Decay, 0.47},
    {cv9::kToneVcfEnvAmount, 0.6},
    {cv9::kToneVcfResonance, 0.9},
    {cv9::kToneVcfCutoff, 0.54},
}};

void SetPlain(Corvel9& plug, int paramIdx, double plain)
{
  iplug::IParam* p = plug.GetParam(paramIdx);
  plug.SetParameterValue(paramIdx, p->ToNormalized(p->Constrain(plain)));
}

// One prepared instance: Dual key mode, 24-voice polyphony, the given oversampling, and (busy) a
// 24-note chord on both engines that is released and struck again every quarter second.
class PluginRig {
public:
  PluginRig(int voicesPerEngine, int oversampling, double rate, int block)
      : mHost(std::make_unique<Host>()), mBlock(block)
  {
    mHost->Prepare(rate, block);
    Corvel9& plug = mHost->GetPlug();
    plug.SetHostBinding(&mBinding);
    SetPlain(plug, cv9::kParamKeyMode, kKeyModeDual);
    SetPlain(plug, cv9::kParamPolyphony, kPolyphony24);
    SetPlain(plug, cv9::kParamOversampling, oversampling == 4 ? 2 : oversampling == 2 ? 1 : 0);
    if (voicesPerEngine > 0) {
      for (const ToneValue& v : kMovingTone) {
        plug.SetParameterValue(cv9::kUpperToneBase + v.offset, v.normalized);
        plug.SetParameterValue(cv9::kLowerToneBase + v.offset, v.normalized);
      }
      for (int n = 0; n < voicesPerEngine; ++n) {
        const auto note = static_cast<std::uint8_t>(36 + n * 2);
        mRestrike.push_back({0, 0x80, note, 0});
        mStrike.push_back({0, 0x90, note, 100});
      }
      mRestrike.insert(mRestrike.end(), mStrike.begin(), mStrike.end());
      mRestrikeBlocks = std::max(1, static_cast<int>(0.25 * rate) / block);
    }
    mHost->Process(block, mStrike);
    // Past the start-up duck and the first attacks.
    for (int i = 0; i < static_cast<int>(0.3 * rate) / block; ++i)
      Block();
  }

  // One host block; the chord is struck again on schedule. Allocates nothing.
  void Block()
  {
    const bool restrike = mRestrikeBlocks > 0 && ++mSinceStrike >= mRestrikeBlocks;
    if (restrike)
      mSinceStrike = 0;
    benchmark::DoNotOptimize(mHost->Process(mBlock, restrike ? std::span<const iplug::test::HostMidi>(mRestrike)
                                                             : std::span<const iplug::test::HostMidi>()));
  }

  Host& GetHost() { return *mHost; }

private:
  // Outlives the host, whose plug-in holds it; the test host's recording binding would allocate.
  cv9::test::CountingHostBinding mBinding;
  std::unique_ptr<Host> mHost;
  int mBlock;
  std::vector<iplug::test::HostMidi> mStrike, mRestrike;
  int mRestrikeBlocks = 0;
  int mSinceStrike = 0;
};

// Sorts the times; the 99th percentile, 0 for none.
double SortedP99(std::vector<double>& times)
{
  std::sort(times.begin(), times.end());
  return times.empty() ? 0.0 : times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

void ProcessBlock(benchmark::State& state, int voices, int oversampling, int rate, int block)
{
  PluginRig rig(voices, oversampling, static_cast<double>(rate), block);
  // Block times of the most recent iterations, for the p99 (a fixed ring: no allocation in the loop).
  std::vector<double> times(1 << 16);
  std::size_t count = 0;
  double total = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rig.Block();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    total += took.count();
    times[count++ % times.size()] = took.count();
  }
  times.resize(std::min(count, times.size()));
  const double p99 = SortedP99(times);
  state.counters["p99_us"] = p99 * 1e6;
  state.counters["ns_frame"] = count > 0 ? total * 1e9 / (static_cast<double>(count) * block) : 0.0;
  // The p99 block against the block's own duration.
  state.counters["p99_pct_of_block"] = 100.0 * p99 * rate / block;
}

// Names as Plugin/ProcessBlock/<voices>v/<F>x/<rate>/<block>.
void RegisterProcessBlock()
{
  for (int voices : {0, kChordNotes})
    for (int f : {1, 2, 4})
      for (int rate : {44100, 48000, 96000})
        for (int block : {64, 512}) {
          const std::string name = "Plugin/ProcessBlock/" + std::to_string(voices) + "v/" + std::to_string(f) + "x/" +
                                   std::to_string(rate) + "/" + std::to_string(block);
          benchmark::RegisterBenchmark(name.c_str(), ProcessBlock, voices, f, rate, block)
              ->UseManualTime()
              ->Unit(benchmark::kMicrosecond);
        }
}

// One controller per frame of a 64-frame block at 48 kHz, every controller mapped to a target, with
// idle engines so that the messages dominate: each runs the built-in meanings and the map's scan.
void CcStream(benchmark::State& state)
{
  constexpr int kBlock = 64;
  PluginRig rig(0, 1, 48000.0, kBlock);
  Corvel9& plug = rig.GetHost().GetPlug();
  std::vector<iplug::test::HostMidi> stream;
  for (int i = 0; i < kBlock; ++i) {
    // Controllers 20..83 (no built-in meaning), each mapped to a sound parameter away from the
    // global ones, with values that move every block.
    const int cc = 20 + i;
    SetPlain(plug, cv9::CcMapParam(cv9::kUpperToneBase + (i % cv9::kToneBlockSize)), cc);
    stream.push_back({i, 0xB0, static_cast<std::uint8_t>(cc), static_cast<std::uint8_t>(i)});
  }
  for (auto _ : state) {
    for (auto& m : stream)
      m.data2 = static_cast<std::uint8_t>((m.data2 + 1) & 0x7F);
    benchmark::DoNotOptimize(rig.GetHost().Process(kBlock, stream));
  }
  state.counters["ns_msg"] = benchmark::Counter(
      static_cast<double>(kBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The heaviest tick: the editor open, every parameter resent after a reset, full queues of MKS-80
// changes, controller echoes and patch steps, and the meters. Filling them is not timed.
void OnIdle(benchmark::State& state)
{
  PluginRig rig(0, 1, 48000.0, 512);
  Host& host = rig.GetHost();
  Corvel9& plug = host.GetPlug();
  host.OpenEditor();
  std::vector<double> times;
  times.reserve(1 << 16);
  for (auto _ : state) {
    state.PauseTiming();
    host.Page().Clear();
    plug.OnParamReset(iplug::kReset);
    for (int i = 0; i < 256; ++i) {
      const double v = (i % 100) / 100.0;
      plug.PushSysExParam({cv9::kUpperToneBase + 1 + i % (cv9::kToneBlockSize - 1), v});
      plug.PushCcEcho({i % cv9::kNumSoundParams, v});
    }
    for (int i = 0; i < 32; ++i)
      plug.PushPatchStep(1);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    host.Tick();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (times.size() < times.capacity())
      times.push_back(took.count());
  }
  // The worst tick is at the mercy of the scheduler on a busy machine; the p99 is the steadier figure.
  state.counters["p99_ms"] = SortedP99(times) * 1e3;
  state.counters["worst_ms"] = times.empty() ? 0.0 : times.back() * 1e3;
  host.CloseEditor();
}

// A tick that takes a burst of 64 DAT messages from the hardware input (the most one tick polls):
// each is checked and acknowledged, and the receiver re-assembles them. The fake ports stand in for
// the MIDI library; ending the dump between ticks is not timed.
void OnIdleMksDump(benchmark::State& state)
{
  auto system = cv9::midi::FakeMidiSystem::Make();
  system->AddInput("MKS-80 Out");
  system->AddOutput("MKS-80 In");
  cv9::midi::SetMidiPortBackendFactory([system] { return system->MakeBackend(); });
  {
    PluginRig rig(0, 1, 48000.0, 512);
    Host& host = rig.GetHost();
    auto& ports = host.GetPlug().HardwareMidiPorts();
    ports.openIn("MKS-80 Out");
    ports.openOut("MKS-80 In");
    std::vector<std::uint8_t> dat = {0xF0, 0x41, 0x42, 0x00, 0x20};
    for (int i = 0; i < 248; ++i)
      dat.push_back(static_cast<std::uint8_t>(i & 0x7F));
    unsigned sum = 0;
    for (std::size_t i = 5; i < dat.size(); ++i)
      sum += dat[i];
    dat.push_back(static_cast<std::uint8_t>((128 - sum % 128) % 128));
    dat.push_back(0xF7);
    const std::vector<std::uint8_t> eof = {0xF0, 0x41, 0x45, 0x00, 0x20, 0xF7};
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
      state.PauseTiming();
      for (int i = 0; i < 64; ++i)
        system->Deliver("MKS-80 Out", dat);
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      host.Tick();
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      state.PauseTiming();
      if (times.size() < times.capacity())
        times.push_back(took.count());
      system->Deliver("MKS-80 Out", eof);
      host.Tick();
      system->ClearSent();
      state.ResumeTiming();
    }
    state.counters["p99_ms"] = SortedP99(times) * 1e3;
  }
  cv9::midi::SetMidiPortBackendFactory({});
}

const bool kRegistered = [] {
  RegisterProcessBlock();
  benchmark::RegisterBenchmark("Plugin/CcStream", CcStream)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Plugin/OnIdle", OnIdle)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Plugin/OnIdle/MksDump64", OnIdleMksDump)->Unit(benchmark::kMicrosecond);
  return true;
}();

} // namespace
