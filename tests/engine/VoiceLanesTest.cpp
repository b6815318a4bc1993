// The voice kernel against the reference path on random scripts of notes, performance controls and
// parameter changes rendered in blocks of random length: the same sound within the tolerance (the
// difference at least 60 dB below the reference), the same voices sounding afterwards, on every
// kernel width the processor has.
#include "params/ParamIndex.h"
#include "engine/ToneEngine.h"
#include "tests/engine/EnginePlayer.h"
#include "tests/engine/KernelWidths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using cv9::dsp::ToneEngine;
using cv9::test::kernelWidths;
using Settings = cv9::test::EngineSettings;

// A parameter a script may move, with the range of normalized values it draws from.
struct Movable {
  int index;
  double lo, hi;
};

struct Script {
  const char* name;
  bool lowerTone;
  double rate;
  Settings tone;  // upper-tone indexes
  Settings patch; // patch-block offsets
  std::vector<Movable> movable;
  bool controls; // pitch bend and pressure move too
};

// Plays the script on the reference and on the kernel of the given width; returns the difference
// in dB below the reference.
double playScript(const Script& s, int width, std::uint32_t seed)
{
  auto reference = std::make_unique<ToneEngine>();
  auto kernel = std::make_unique<ToneEngine>();
  reference->setReferencePath(true);
  kernel->setLaneWidth(width);
  EXPECT_EQ(kernel->laneWidth(), width);
  for (ToneEngine* e : {reference.get(), kernel.get()}) {
    e->setLowerTone(s.lowerTone);
    e->prepare(s.rate);
    cv9::test::setUpTone(*e, s.lowerTone, s.tone, s.patch);
    e->setPolyphony(24);
  }
  std::mt19937 rng(seed);
  auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  double signal = 0.0, difference = 0.0;
  std::vector<double> a(512), b(512);
  const int toneShift = s.lowerTone ? cv9::kToneBlockSize : 0;
  for (int step = 0; step < 240; ++step) {
    const int action = static_cast<int>(rng() % 10);
    const int note = 36 + static_cast<int>(rng() % 60);
    const double velocity = uniform(0.2, 1.0);
    const Movable* moved = s.movable.empty() ? nullptr : &s.movable[rng() % s.movable.size()];
    const double value = moved ? uniform(moved->lo, moved->hi) : 0.0;
    const double control = uniform(-1.0, 1.0);
    for (ToneEngine* e : {reference.get(), kernel.get()}) {
      if (action < 5)
        e->noteOn(note, velocity);
      else if (action < 8)
        e->noteOff(note);
      else if (action == 8 && moved)
        e->applyToneParameter(moved->index + toneShift, moved->index, value);
      else if (s.controls)
        (step % 2 ? e->setPitchBend(0.3 * control) : e->setPressure(0.5 + 0.5 * control));
    }
    const int samples = 1 + static_cast<int>(rng() % 500);
    const std::vector<double> noise(static_cast<std::size_t>(samples), 0.0);
    reference->renderBlock(noise.data(), a.data(), samples);
    kernel->renderBlock(noise.data(), b.data(), samples);
    for (int i = 0; i < samples; ++i) {
      EXPECT_TRUE(std::isfinite(b[static_cast<std::size_t>(i)]));
      signal += a[static_cast<std::size_t>(i)] * a[static_cast<std::size_t>(i)];
      difference += (b[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)]) *
                    (b[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)]);
    }
  }
  // The same voices sound, holding the same notes (the kernel's voices handed back).
  for (int v = 0; v < ToneEngine::kNumVoices; ++v) {
    EXPECT_EQ(reference->voice(v).active(), kernel->voice(v).active()) << s.name << " voice " << v;
    EXPECT_EQ(reference->voiceNote(v), kernel->voiceNote(v)) << s.name << " voice " << v;
  }
  EXPECT_GT(signal, 0.0) << s.name;
  return 10.0 * std::log10(difference / signal);
}

} // namespace

TEST(VoiceLanes, KernelFollowsTheReferenceOnRandomScripts)
{
  // Short releases (ENV2 release 47, the filter copy's 41) so that voices fall silent inside the
  // kernel's blocks; moderate resonance, where the ladder keeps no memory of a tiny difference.
  const Settings shortRelease = {{47, 0.2}, {41, 0.2}};
  auto with = [](Settings base, const Settings& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  const std::vector<Movable> sound = {{29, 0.3, 0.8}, {33, 0.0, 0.4}, {34, 0.0, 0.3}, {53, 0.0, 0.5},
                                      {22, 0.0, 1.0}, {27, 0.0, 1.0}, {55, 0.0, 1.0}, {56, 0.0, 0.6},
                                      {37, 0.0, 0.6}, {54, 0.0, 0.5}, {59, 0.0, 0.6}, {24, 0.0, 1.0}};
  const Script scripts[] = {
      {"defaults, lower tone at 44.1 kHz", true, 44100.0, shortRelease, {}, {}, true},
      {"glide and octave shift at 96 kHz",
       false,
       96000.0,
       with(shortRelease, {{29, 0.6}}),
       {{4, 0.55}, {0, 0.75}},
       {},
       true},
      {"unison stacks with drift at 192 kHz",
       false,
       192000.0,
       with(shortRelease, {{29, 0.6}}),
       {{1, 0.5}, {2, 1.0}, {4, 0.4}},
       {},
       false},
      {"aftertouch on the filter, lower tone at 88.2 kHz",
       true,
       88200.0,
       with(shortRelease, {{29, 0.4}, {33, 0.3}, {30, 0.3}}),
       {{10, 1.0}, {8, 0.4}},
       {},
       true},
      {"parameter changes at 48 kHz", false, 48000.0, with(shortRelease, {{30, 0.3}}), {}, sound, true},
  };
  cv9::test::printKernelWidths();
  std::uint32_t seed = 1;
  for (const Script& s : scripts) {
    for (int width : kernelWidths()) {
      const double db = playScript(s, width, seed);
      std::printf("%-50s width %d: difference %7.1f dB\n", s.name, width, db);
      EXPECT_LT(db, -60.0) << s.name << " width " << width;
    }
    ++seed;
  }
}

// Where render calls end never changes the output: a control period that a call ends inside
// carries on in the next one, and a note or setting that comes inside one ends it exactly there.
// The same script rendered in one call per step and in pieces of random length, bit for bit.
TEST(VoiceLanes, RenderCallsDoNotChangeTheOutput)
{
  const Script scripts[] = {
      {"cross-mod, ENV1 on pitch, sync and LFO at 48 kHz",
       false,
       48000.0,
       {{22, 0.6}, {27, 0.5}, {24, 0.7}, {29, 0.4}, {30, 0.5}, {55, 0.5}, {56, 0.4}},
       {},
       {{29, 0.3, 0.8}, {33, 0.0, 0.4}, {53, 0.0, 0.5}},
       true},
      {"unison stacks with glide and drift at 192 kHz",
       false,
       192000.0,
       {{29, 0.6}, {47, 0.2}},
       {{1, 0.5}, {2, 1.0}, {4, 0.4}},
       {},
       false},
  };
  cv9::test::printKernelWidths();
  for (const Script& s : scripts) {
    for (int width : kernelWidths()) {
      auto wholeEngine = std::make_unique<ToneEngine>();
      auto piecesEngine = std::make_unique<ToneEngine>();
      ToneEngine& whole = *wholeEngine;
      ToneEngine& pieces = *piecesEngine;
      for (ToneEngine* e : {&whole, &pieces}) {
        e->setLaneWidth(width);
        e->prepare(s.rate);
        cv9::test::setUpTone(*e, s.lowerTone, s.tone, s.patch);
        e->setPolyphony(24);
      }
      std::mt19937 rng(7);
      std::vector<double> a(600), b(600), noise(600);
      std::uint64_t differing = 0;
      for (int step = 0; step < 60; ++step) {
        const int note = 40 + static_cast<int>(rng() % 40);
        const int action = static_cast<int>(rng() % 8);
        const double value = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        for (ToneEngine* e : {&whole, &pieces}) {
          if (action < 4)
            e->noteOn(note, 0.8);
          else if (action < 6)
            e->noteOff(note);
          else if (action == 6 && !s.movable.empty())
            e->applyToneParameter(s.movable[0].index, s.movable[0].index, 0.3 + 0.5 * value);
          else if (s.controls)
            e->setPitchBend(0.4 * value - 0.2);
        }
        const int samples = 1 + static_cast<int>(rng() % 600);
        for (double& n : noise)
          n = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
        whole.renderBlock(noise.data(), a.data(), samples);
        for (int done = 0; done < samples;) {
          const int n = std::min(samples - done, 1 + static_cast<int>(rng() % 70));
          pieces.renderBlock(noise.data() + done, b.data() + done, n);
          done += n;
        }
        for (int i = 0; i < samples; ++i)
          differing += a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)] ? 1 : 0;
      }
      EXPECT_EQ(differing, 0u) << s.name << " width " << width;
    }
  }
}
