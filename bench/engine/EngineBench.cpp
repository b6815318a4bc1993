// Cost of the two tone engines rendered the way the plug-in's block loop does (notes, shared noise,
// oversampled engines, balance mix, decimators): real-time factor and time per voice sample, for
// a still patch, a busy one and idle engines. Cases: Engine/<patch>/<voices per engine>v/<x>x/<rate>.
#include "params/ParamIndex.h"
#include "engine/HalfbandDecimator.h"
#include "engine/Oscillator.h"
#include "engine/ToneEngine.h"
#include "params/ParamDescriptor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

using cv9::dsp::ToneEngine;

enum class Patch { Static, Busy, Idle };

// Upper-tone indexes and normalized values; the lower tone takes the same 49 places later.
const std::vector<std::pair<int, double>> kBusyTone = {
    {22, 0.0},       // VCO1 triangle
    {25, 1.0 / 3.0}, // VCO2 saw
    {59, 0.5},       // cross mod
    {62, 0.5},       // sync 1->2
    {53, 0.5},       // LFO on VCO pitch
    {34, 0.3},       // LFO on the filter
    {38, 0.0447},    // ENV1 attack about 5 ms
    {39, 0.4669},    // ENV1 decay about 300 ms
    {33, 0.6},       // filter envelope amount
    {30, 0.9},       // resonance (makeup and jitter run)
    {29, 0.5409},    // cutoff about 800 Hz
};
const std::vector<std::pair<int, double>> kStaticTone = {
    {29, 0.6}, // cutoff about 1.3 kHz, no envelope, resonance 0.1: the filter stays still
};

class EngineRig {
public:
  EngineRig(Patch patch, int voices, int oversampling, double hostRate, int laneWidth = 0)
      : mUpper(std::make_unique<ToneEngine>()), mLower(std::make_unique<ToneEngine>()), mVoices(voices),
        mOversampling(oversampling), mHostRate(hostRate), mPatch(patch)
  {
    mLower->setLowerTone(true);
    if (laneWidth > 0) {
      mUpper->setLaneWidth(laneWidth);
      mLower->setLaneWidth(laneWidth);
    }
    const double rate = hostRate * oversampling;
    mUpper->prepare(rate);
    mLower->prepare(rate);
    mNoise.prepare(rate);
    mNoise.waveform = cv9::dsp::OscWaveform::Noise;
    // Every tone and patch parameter at its default first, as the plug-in applies them.
    for (int index = cv9::kUpperToneBase + 1; index < cv9::kLowerToneBase; ++index) {
      mUpper->applyToneParameter(index, index, cv9::ParamDefaultNormalized(index));
      mLower->applyToneParameter(index + cv9::kToneBlockSize, index,
                                 cv9::ParamDefaultNormalized(index + cv9::kToneBlockSize));
    }
    for (int index = cv9::kUpperPatchBase; index < cv9::kUpperPatchBase + cv9::kPatchBlockSize; ++index) {
      const int lower = index + cv9::kLowerPatchBase - cv9::kUpperPatchBase;
      mUpper->applyPatchParameter(index, index, cv9::ParamDefaultNormalized(index));
      mLower->applyPatchParameter(lower, index, cv9::ParamDefaultNormalized(lower));
    }
    const auto& tone = patch == Patch::Busy ? kBusyTone : kStaticTone;
    for (const auto& [index, value] : tone) {
      mUpper->applyToneParameter(index, index, value);
      mLower->applyToneParameter(index + cv9::kToneBlockSize, index, value);
    }
    mUpper->setPolyphony(voices > 0 ? voices : 8);
    mLower->setPolyphony(voices > 0 ? voices : 8);
    mRetriggerFrames = patch == Patch::Busy ? static_cast<long>(0.25 * hostRate) : 0;
    playChord();
    for (int i = 0; i < static_cast<int>(hostRate * 0.3) / 64; ++i)
      renderBlock();
  }

  void renderBlock()
  {
    double left[4], right[4];
    for (int frame = 0; frame < 64; ++frame, ++mFrame) {
      if (mRetriggerFrames > 0 && mFrame % mRetriggerFrames == 0)
        playChord();
      for (int k = 0; k < mOversampling; ++k) {
        const double u = mUpper->renderSample(0.0);
        const double l = mLower->renderSample(0.0);
        left[k] = right[k] = u + l;
      }
      mOut += mDecimatorL.process(left, mOversampling) + mDecimatorR.process(right, mOversampling);
    }
  }

  int voices() const { return mVoices; }
  double out() const { return mOut; }

private:
  // Releases the previous notes and starts `voices` new ones spread over five octaves.
  void playChord()
  {
    for (int n : mHeld) {
      mUpper->noteOff(n);
      mLower->noteOff(n);
    }
    mHeld.clear();
    for (int i = 0; i < mVoices; ++i) {
      const int note = 36 + (i * 61 / std::max(1, mVoices) + mChord * 5) % 61;
      mUpper->noteOn(note, 0.5 + 0.02 * (i % 20));
      mLower->noteOn(note, 0.5 + 0.02 * (i % 20));
      mHeld.push_back(note);
    }
    ++mChord;
  }

  std::unique_ptr<ToneEngine> mUpper;
  std::unique_ptr<ToneEngine> mLower;
  cv9::dsp::Oscillator mNoise;
  cv9::dsp::HalfbandDecimator mDecimatorL;
  cv9::dsp::HalfbandDecimator mDecimatorR;
  int mVoices;
  int mOversampling;
  double mHostRate;
  Patch mPatch;
  long mRetriggerFrames = 0;
  long mFrame = 0;
  int mChord = 0;
  std::vector<int> mHeld;
  double mOut = 0.0;
};

void engineCase(benchmark::State& state, Patch patch, int voices, int oversampling, double hostRate, int laneWidth)
{
#if defined(__SSE__)
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040u);
#endif
  EngineRig rig(patch, voices, oversampling, hostRate, laneWidth);
  for (auto _ : state)
    rig.renderBlock();
  benchmark::DoNotOptimize(rig.out());
  // Seconds of audio per second of CPU, and time per sounding voice per host sample.
  state.counters["rtf"] = benchmark::Counter(64.0 / hostRate, benchmark::Counter::kIsIterationInvariantRate);
  if (voices > 0)
    state.counters["voice_sample"] = benchmark::Counter(
        64.0 * 2 * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
#if defined(__SSE__)
  _mm_setcsr(saved);
#endif
}

const int kRegistered = [] {
  struct PatchName {
    Patch patch;
    const char* name;
  } patches[] = {{Patch::Static, "static"}, {Patch::Busy, "busy"}, {Patch::Idle, "idle"}};
  for (const PatchName& p : patches) {
    for (int voices : {4, 12, 24}) {
      const int v = p.patch == Patch::Idle ? 0 : voices;
      if (p.patch == Patch::Idle && voices != 4)
        continue;
      for (int os : {1, 2, 4}) {
        for (double rate : {44100.0, 48000.0, 96000.0}) {
          const std::string name = std::string("Engine/") + p.name + "/" + std::to_string(v) + "v/" +
                                   std::to_string(os) + "x/" + std::to_string(static_cast<int>(rate));
          benchmark::RegisterBenchmark(name.c_str(), engineCase, p.patch, v, os, rate, 0)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
  // Each rendering path on the busy patch: the plain voice loop and the lanes four and eight wide
  // (a width the CPU lacks falls back to the next narrower one).
  for (int width : {1, 4, 8}) {
    for (int os : {1, 4}) {
      const std::string name = std::string("EngineLanes/") + (width == 1 ? "plain" : std::to_string(width) + "wide") +
                               "/busy/24v/" + std::to_string(os) + "x/48000";
      benchmark::RegisterBenchmark(name.c_str(), engineCase, Patch::Busy, 24, os, 48000.0, width)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return 0;
}();

} // namespace
