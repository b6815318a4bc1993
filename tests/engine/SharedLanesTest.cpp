// Both tones rendered together (the lower tone's voices in the upper tone's lane groups where they
// fit): the same sound as the reference within the kernel's tolerance, whatever the notes do to the
// sharing, and the same output however the render calls are cut.
#include "params/ParamIndex.h"
#include "engine/ToneEngine.h"
#include "tests/engine/EnginePlayer.h"
#include "tests/engine/KernelWidths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using cv9::dsp::ToneEngine;

// Both tones: the LFO on pitch and filter (at different rates for each tone, so that a lane that
// read the other tone's LFO would show), short releases so that voices fall silent inside blocks,
// moderate resonance, where the ladder keeps no memory of a tiny difference.
const cv9::test::EngineSettings kTone = {{29, 0.6}, {53, 0.5}, {34, 0.2}, {47, 0.2}, {41, 0.2}};
constexpr int kLfoRate = 50;

struct Tones {
  std::unique_ptr<ToneEngine> upper = std::make_unique<ToneEngine>();
  std::unique_ptr<ToneEngine> lower = std::make_unique<ToneEngine>();

  // width 0: the reference path. Voices: as many per tone as half a lane group holds, so that the
  // tones can share their groups.
  Tones(int width, int voices)
  {
    lower->setLowerTone(true);
    for (ToneEngine* e : {upper.get(), lower.get()}) {
      if (width == 0)
        e->setReferencePath(true);
      else
        e->setLaneWidth(width);
      e->prepare(96000.0);
      cv9::test::EngineSettings tone = kTone;
      tone.push_back({kLfoRate, e == lower.get() ? 0.75 : 0.4});
      cv9::test::setUpTone(*e, e == lower.get(), tone, {});
      e->setPolyphony(voices);
    }
  }

  // One step of a script: notes on both tones (Dual) or on one (Split), note offs, a change of
  // VCO1's waveform on one tone (their lane settings then differ until it is changed back).
  void step(int action, int note, double value)
  {
    switch (action) {
    case 0:
    case 1:
    case 2:
      upper->noteOn(note, 0.8);
      lower->noteOn(note, 0.7);
      break;
    case 3:
      (note % 2 ? upper : lower)->noteOn(note, 0.9);
      break;
    case 4:
    case 5:
      upper->noteOff(note);
      lower->noteOff(note);
      break;
    case 6:
      upper->applyToneParameter(22, 22, value < 0.5 ? 0.0 : 1.0 / 3.0);
      break;
    default:
      upper->setPitchBend(value - 0.5);
      lower->setPressure(value);
      break;
    }
  }

  void render(const double* noise, double* out, int samples)
  {
    std::vector<double> lowerOut(static_cast<std::size_t>(samples));
    ToneEngine::renderTones(*upper, *lower, noise, out, lowerOut.data(), samples);
    for (int i = 0; i < samples; ++i)
      out[i] += lowerOut[static_cast<std::size_t>(i)];
  }
};

} // namespace

TEST(SharedLanes, BothTonesTogetherFollowTheReference)
{
  cv9::test::printKernelWidths();
  for (int width : cv9::test::kernelWidths()) {
    if (width == 1)
      continue;
    Tones reference(0, width / 2), shared(width, width / 2);
    std::mt19937 rng(11);
    std::vector<double> a(800), b(800), noise(800, 0.0);
    double signal = 0.0, difference = 0.0;
    int sharedSteps = 0, aloneSteps = 0;
    for (int step = 0; step < 200; ++step) {
      const int action = static_cast<int>(rng() % 8);
      const int note = 36 + static_cast<int>(rng() % 48);
      const double value = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
      reference.step(action, note, value);
      shared.step(action, note, value);
      const int samples = 1 + static_cast<int>(rng() % 800);
      reference.render(noise.data(), a.data(), samples);
      shared.render(noise.data(), b.data(), samples);
      (shared.upper->sharesLanes() ? sharedSteps : aloneSteps) += 1;
      for (int i = 0; i < samples; ++i) {
        ASSERT_TRUE(std::isfinite(b[static_cast<std::size_t>(i)]));
        signal += a[static_cast<std::size_t>(i)] * a[static_cast<std::size_t>(i)];
        difference += (b[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)]) *
                      (b[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)]);
      }
    }
    const double db = 10.0 * std::log10(difference / signal);
    std::printf("width %d: difference %.1f dB, %d steps shared, %d alone\n", width, db, sharedSteps, aloneSteps);
    EXPECT_LT(db, -60.0) << "width " << width;
    // The script passes through both ways of rendering.
    EXPECT_GT(sharedSteps, 20) << "width " << width;
    EXPECT_GT(aloneSteps, 20) << "width " << width;
    // Each tone's voices are handed back to it: the same ones sound, holding the same notes.
    for (int v = 0; v < ToneEngine::kNumVoices; ++v) {
      EXPECT_EQ(reference.upper->voice(v).active(), shared.upper->voice(v).active()) << "upper voice " << v;
      EXPECT_EQ(reference.lower->voice(v).active(), shared.lower->voice(v).active()) << "lower voice " << v;
      EXPECT_EQ(reference.lower->voiceNote(v), shared.lower->voiceNote(v)) << "lower voice " << v;
    }
    EXPECT_FALSE(shared.upper->sharesLanes());
    EXPECT_FALSE(shared.lower->sharesLanes());
  }
}

// A period in flight in shared groups carries on in the next call: the same script in one call per
// step and in pieces of random length, bit for bit.
TEST(SharedLanes, RenderCallsDoNotChangeTheOutput)
{
  for (int width : cv9::test::kernelWidths()) {
    if (width == 1)
      continue;
    Tones whole(width, width / 2), pieces(width, width / 2);
    std::mt19937 rng(5);
    std::vector<double> a(700), b(700), noise(700);
    std::uint64_t differing = 0;
    for (int step = 0; step < 80; ++step) {
      const int action = static_cast<int>(rng() % 8);
      const int note = 36 + static_cast<int>(rng() % 48);
      const double value = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
      whole.step(action, note, value);
      pieces.step(action, note, value);
      const int samples = 1 + static_cast<int>(rng() % 700);
      for (double& n : noise)
        n = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
      whole.render(noise.data(), a.data(), samples);
      for (int done = 0; done < samples;) {
        const int n = std::min(samples - done, 1 + static_cast<int>(rng() % 70));
        pieces.render(noise.data() + done, b.data() + done, n);
        done += n;
      }
      for (int i = 0; i < samples; ++i)
        differing += a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "width " << width;
  }
}
