// Cost of the two tone engines rendered the way the plug-in's block loop does (notes, shared noise,
// oversampled engines rendered in runs between notes, balance mix, decimators): real-time factor
// and time per voice sample, for a still patch, busy ones, a unison stack and idle engines, on the
// voice kernel's default width and on each path. Cases: Engine/<patch>/<voices per engine>v/<x>x/<rate>
// and EngineLanes/<path>/<patch>/24v/<x>x/48000.
#include "params/ParamIndex.h"
#include "engine/HalfbandDecimator.h"
#include "engine/NoiseSource.h"
#include "engine/ToneEngine.h"
#include "params/ParamDescriptor.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

using cv9::dsp::ToneEngine;

enum class Patch { Static, Busy, EnvMod, Unison, Idle };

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
// The busy patch with ENV1 on the pitch and the cross-mod.
const std::vector<std::pair<int, double>> kEnvModTone = [] {
  auto tone = kBusyTone;
  tone.push_back({54, 0.5}); // VCO Mod ENV1
  tone.push_back({60, 0.5}); // Cross Mod ENV1
  return tone;
}();
const std::vector<std::pair<int, double>> kStaticTone = {
    {29, 0.6}, // cutoff about 1.3 kHz, no envelope, resonance 0.1: the filter stays still
};
// Patch-block offsets and values: Unison-1 at full detune (its voices drift), portamento.
const std::vector<std::pair<int, double>> kUnisonPatch = {{1, 0.25}, {2, 1.0}, {4, 0.5}};

class EngineRig {
public:
  // laneWidth 0: the default width; -1: the reference path.
  EngineRig(Patch patch, int voices, int oversampling, double hostRate, int laneWidth = 0)
      : mUpper(std::make_unique<ToneEngine>()), mLower(std::make_unique<ToneEngine>()), mVoices(voices),
        mOversampling(oversampling), mHostRate(hostRate), mPatch(patch)
  {
    mLower->setLowerTone(true);
    if (laneWidth > 0) {
      mUpper->setLaneWidth(laneWidth);
      mLower->setLaneWidth(laneWidth);
    } else if (laneWidth < 0) {
      mUpper->setReferencePath(true);
      mLower->setReferencePath(true);
    }
    const double rate = hostRate * oversampling;
    mUpper->prepare(rate, oversampling);
    mLower->prepare(rate, oversampling);
    mNoise.prepare(rate);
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
    const auto& tone = patch == Patch::Busy ? kBusyTone : (patch == Patch::EnvMod ? kEnvModTone : kStaticTone);
    for (const auto& [index, value] : tone) {
      mUpper->applyToneParameter(index, index, value);
      mLower->applyToneParameter(index + cv9::kToneBlockSize, index, value);
    }
    if (patch == Patch::Unison) {
      for (const auto& [offset, value] : kUnisonPatch) {
        mUpper->applyPatchParameter(cv9::kUpperPatchBase + offset, cv9::kUpperPatchBase + offset, value);
        mLower->applyPatchParameter(cv9::kLowerPatchBase + offset, cv9::kUpperPatchBase + offset, value);
      }
    }
    mUpper->setPolyphony(voices > 0 ? voices : 8);
    mLower->setPolyphony(voices > 0 ? voices : 8);
    mRetriggerFrames = patch == Patch::Static || patch == Patch::Idle ? 0 : static_cast<long>(0.25 * hostRate);
    playChord();
    for (int i = 0; i < static_cast<int>(hostRate * 0.3) / 64; ++i)
      renderBlock();
  }

  // 64 host frames, the engines rendered in runs between the chords' frames.
  void renderBlock()
  {
    double left[4], right[4];
    for (int frame = 0; frame < 64;) {
      if (mRetriggerFrames > 0 && mFrame % mRetriggerFrames == 0)
        playChord();
      int run = 64 - frame;
      if (mRetriggerFrames > 0)
        run = static_cast<int>(std::min<long>(run, mRetriggerFrames - mFrame % mRetriggerFrames));
      const int samples = run * mOversampling;
      for (int k = 0; k < samples; ++k)
        mNoiseBuffer[k] = 0.0;
      ToneEngine::renderTones(*mUpper, *mLower, mNoiseBuffer, mUpperBuffer, mLowerBuffer, samples);
      for (int i = 0, k = 0; i < run; ++i) {
        for (int j = 0; j < mOversampling; ++j, ++k)
          left[j] = right[j] = mUpperBuffer[k] + mLowerBuffer[k];
        mOut += mDecimatorL.process(left, mOversampling) + mDecimatorR.process(right, mOversampling);
      }
      frame += run;
      mFrame += run;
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
  cv9::dsp::NoiseSource mNoise;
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
  double mNoiseBuffer[256] = {};
  double mUpperBuffer[256] = {};
  double mLowerBuffer[256] = {};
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
  } patches[] = {{Patch::Static, "static"},
                 {Patch::Busy, "busy"},
                 {Patch::EnvMod, "envmod"},
                 {Patch::Unison, "unison"},
                 {Patch::Idle, "idle"}};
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
  // Each rendering path: the reference (the plain voice loop with the exact formulas) and the voice
  // kernel one, four and eight voices wide (a width the processor lacks falls back to the next
  // narrower one).
  struct PathName {
    int width;
    const char* name;
  } paths[] = {{-1, "reference"}, {1, "1wide"}, {4, "4wide"}, {8, "8wide"}};
  for (const PathName& path : paths) {
    for (const PatchName& p : patches) {
      if (p.patch == Patch::Idle)
        continue;
      for (int os : {1, 4}) {
        const std::string name =
            std::string("EngineLanes/") + path.name + "/" + p.name + "/24v/" + std::to_string(os) + "x/48000";
        benchmark::RegisterBenchmark(name.c_str(), engineCase, p.patch, 24, os, 48000.0, path.width)
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  return 0;
}();

} // namespace
