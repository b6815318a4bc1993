// Sets tone engines up from parameter values and plays notes on them the way the plug-in's block
// loop renders them: the engines in runs between note events at the internal rate (at most 64 host
// frames at a time), their sum decimated to the host rate.
#pragma once

#include "engine/HalfbandDecimator.h"
#include "engine/NoiseSource.h"
#include "engine/ToneEngine.h"
#include "params/ParamDescriptor.h"
#include "params/ParamIndex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace cv9::test {

// Normalized values: tone settings by their upper-tone index, patch settings by their offset in the
// patch block.
using EngineSettings = std::vector<std::pair<int, double>>;

// Every parameter of the engine's tone (the upper's or the lower's) at its default, then the
// settings at that tone's indexes.
inline void setUpTone(dsp::ToneEngine& e, bool lowerTone, const EngineSettings& tone, const EngineSettings& patch)
{
  const int toneShift = lowerTone ? kToneBlockSize : 0;
  const int patchShift = lowerTone ? kLowerPatchBase - kUpperPatchBase : 0;
  for (int index = kUpperToneBase + 1; index < kLowerToneBase; ++index)
    e.applyToneParameter(index + toneShift, index, ParamDefaultNormalized(index + toneShift));
  for (int index = kUpperPatchBase; index < kUpperPatchBase + kPatchBlockSize; ++index)
    e.applyPatchParameter(index + patchShift, index, ParamDefaultNormalized(index + patchShift));
  for (const auto& [index, value] : tone)
    e.applyToneParameter(index + toneShift, index, value);
  for (const auto& [offset, value] : patch)
    e.applyPatchParameter(kUpperPatchBase + offset + patchShift, kUpperPatchBase + offset, value);
}

// A note of a performance: start and length in seconds.
struct EngineNote {
  double time;
  int note;
  double velocity;
  double duration;
};

// Every engine plays every note; returns the host-rate output. Note offs come before note ons in
// the same frame.
inline std::vector<double> playEngines(const std::vector<dsp::ToneEngine*>& engines,
                                       const std::vector<EngineNote>& notes, double seconds, double hostRate,
                                       int oversampling)
{
  struct Event {
    long frame;
    bool on;
    const EngineNote* note;
  };
  std::vector<Event> events;
  for (const EngineNote& n : notes) {
    events.push_back({std::lround(n.time * hostRate), true, &n});
    events.push_back({std::lround((n.time + n.duration) * hostRate), false, &n});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.frame != b.frame ? a.frame < b.frame : !a.on && b.on;
  });
  dsp::NoiseSource noise;
  noise.prepare(hostRate * oversampling);
  dsp::HalfbandDecimator decimator;
  const long frames = std::lround(seconds * hostRate);
  std::vector<double> out(static_cast<std::size_t>(frames));
  constexpr long kRun = 64;
  std::vector<double> noiseBuffer(kRun * 4), buffer(kRun * 4), sum(kRun * 4);
  std::size_t next = 0;
  for (long frame = 0; frame < frames;) {
    for (; next < events.size() && events[next].frame <= frame; ++next)
      for (dsp::ToneEngine* e : engines) {
        if (events[next].on)
          e->noteOn(events[next].note->note, events[next].note->velocity);
        else
          e->noteOff(events[next].note->note);
      }
    long runEnd = std::min(frames, frame + kRun);
    if (next < events.size())
      runEnd = std::min(runEnd, events[next].frame);
    const int samples = static_cast<int>(runEnd - frame) * oversampling;
    bool noiseNeeded = false;
    for (dsp::ToneEngine* e : engines)
      noiseNeeded = noiseNeeded || e->sharedNoiseNeeded();
    for (int k = 0; k < samples; ++k)
      noiseBuffer[static_cast<std::size_t>(k)] = noiseNeeded ? noise.tick() : 0.0;
    std::fill(sum.begin(), sum.end(), 0.0);
    if (engines.size() == 2) {
      // Two tones render together, as the plug-in renders them.
      dsp::ToneEngine::renderTones(*engines[0], *engines[1], noiseBuffer.data(), sum.data(), buffer.data(), samples);
      for (int k = 0; k < samples; ++k)
        sum[static_cast<std::size_t>(k)] += buffer[static_cast<std::size_t>(k)];
    } else {
      for (dsp::ToneEngine* e : engines) {
        e->renderBlock(noiseBuffer.data(), buffer.data(), samples);
        for (int k = 0; k < samples; ++k)
          sum[static_cast<std::size_t>(k)] += buffer[static_cast<std::size_t>(k)];
      }
    }
    for (int k = 0; frame < runEnd; ++frame, k += oversampling)
      out[static_cast<std::size_t>(frame)] = decimator.process(sum.data() + k, oversampling);
  }
  return out;
}

} // namespace cv9::test
