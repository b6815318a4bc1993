// The instrument's behaviours measured on rendered audio (pitch, spectrum, level), for every path
// that renders it: the plug-in (tests/tools/render) and each path of the tone engine (tests/engine).
// Each check renders through the renderer it is given.
#pragma once

#include "tests/engine/EnginePlayer.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace cv9::test::sound {

constexpr int kVcoMix = 27;
constexpr int kVco1Wave = 22;
constexpr int kVco2Range = 24;
constexpr int kVcfCutoff = 29;
constexpr int kVcfResonance = 30;

using Note = EngineNote;

// Plug-in parameter indexes and normalized values.
using Sets = std::vector<std::pair<int, double>>;

// Renders the notes (seconds from the start) with the parameters set, at the host rate and
// oversampling factor; returns the left channel at the host rate.
struct Renderer {
  std::function<std::vector<double>(const Sets&, const std::vector<Note>&, double seconds, double rate,
                                    int oversampling)>
      render;

  std::vector<double> operator()(const Sets& sets, const std::vector<Note>& notes, double seconds,
                                 double rate = 48000.0, int oversampling = 1) const
  {
    return render(sets, notes, seconds, rate, oversampling);
  }
};

inline std::vector<double> slice(const std::vector<double>& x, double rate, double from, double to)
{
  return std::vector<double>(x.begin() + static_cast<long>(from * rate), x.begin() + static_cast<long>(to * rate));
}

inline void checkOscillatorPitches(const Renderer& renderLeft)
{
  // Note 69: VCO1 at 440 Hz; VCO2 at its feet (32' 110 Hz .. 2' 1760 Hz).
  const auto vco1 = renderLeft({{kVcoMix, 0.0}, {kVcfCutoff, 1.0}}, {{0.0, 69, 1.0, 1.0}}, 1.0);
  EXPECT_NEAR(peakFrequency(slice(vco1, 48000.0, 0.3, 0.9), 48000.0, 400.0, 480.0, 2.0), 440.0, 0.2);
  struct Foot {
    int range;
    double hz;
  } feet[] = {{1, 110.0}, {2, 220.0}, {3, 440.0}, {4, 880.0}, {5, 1760.0}};
  for (const Foot& f : feet) {
    const auto vco2 =
        renderLeft({{kVcoMix, 1.0}, {kVcfCutoff, 1.0}, {kVco2Range, f.range / 6.0}}, {{0.0, 69, 1.0, 1.0}}, 1.0);
    EXPECT_NEAR(peakFrequency(slice(vco2, 48000.0, 0.3, 0.9), 48000.0, 0.9 * f.hz, 1.1 * f.hz, f.hz / 100.0), f.hz,
                f.hz * 2e-4)
        << "range " << f.range;
  }
}

inline void checkSawAliasFloorFallsWithOversampling(const Renderer& renderLeft)
{
  // A high saw (note 100, about 2637 Hz): the largest non-harmonic component, relative to the
  // fundamental, falls with each doubling (measured -44, -50 and -56 dB at 1x, 2x and 4x; at 4x what
  // is left are the oscillator's own aliases at the internal rate, folded straight into the band).
  auto aliasFloorDb = [&renderLeft](int oversampling) {
    const auto x = renderLeft({{kVcoMix, 0.0}, {kVcfCutoff, 1.0}, {kVcfResonance, 0.0}}, {{0.0, 100, 1.0, 2.0}}, 2.0,
                              48000.0, oversampling);
    const std::size_t n = 65536;
    const auto mag = magnitudeSpectrum(x, 24000, n);
    const double binHz = 48000.0 / n;
    const double f0 = 440.0 * std::exp2((100 - 69) / 12.0);
    double fundamental = 0.0, floor = 0.0;
    for (std::size_t k = static_cast<std::size_t>(200.0 / binHz); k < mag.size(); ++k) {
      const double hz = k * binHz;
      const double harmonic = std::round(hz / f0);
      const bool nearHarmonic = harmonic >= 1.0 && std::fabs(hz - harmonic * f0) < 25.0;
      if (nearHarmonic && harmonic == 1.0)
        fundamental = std::max(fundamental, mag[k]);
      else if (!nearHarmonic && hz < 20000.0)
        floor = std::max(floor, mag[k]);
    }
    return toDb(floor / fundamental);
  };
  const double at1x = aliasFloorDb(1);
  const double at2x = aliasFloorDb(2);
  const double at4x = aliasFloorDb(4);
  EXPECT_LT(at1x, -40.0);
  EXPECT_LT(at2x, at1x - 4.0);
  EXPECT_LT(at4x, at1x - 9.0) << "1x " << at1x << " dB, 4x " << at4x << " dB";
}

inline void checkAmplitudeEnvelopeTimings(const Renderer& renderLeft)
{
  // ENV2 dynamics off, key follow 0, filter open and still: the VCA contour's crossings, in units of
  // the ENV2 times (table x 1.244 / 0.64 / 0.87); +-2 % + 1 ms. The level is read as the RMS of a
  // 3520 Hz triangle over 4 ms windows, relative to the same patch held at sustain 1.
  constexpr int kEnv2Attack = 44, kEnv2Decay = 45, kEnv2Sustain = 46, kEnv2Release = 47, kEnv2Dynamics = 49;
  const double rate = 48000.0;
  const std::vector<std::pair<int, double>> common = {
      {kVcoMix, 0.0}, {kVco1Wave, 0.0}, {kVcfCutoff, 1.0}, {kVcfResonance, 0.0}, {kEnv2Dynamics, 1.0}};
  auto render = [&](std::vector<std::pair<int, double>> sets, double noteSeconds, double seconds) {
    sets.insert(sets.begin(), common.begin(), common.end());
    return renderLeft(sets, {{0.0, 105, 1.0, noteSeconds}}, seconds, rate);
  };
  const auto steady = render({{kEnv2Attack, 0.0}, {kEnv2Sustain, 1.0}}, 1.0, 0.6);
  const double top = rms(steady, static_cast<std::size_t>(0.3 * rate), static_cast<std::size_t>(0.5 * rate));
  // First time (ms, window centre) at which the level crosses dB, from `fromMs` on.
  auto crossing = [&](const std::vector<double>& x, double fromMs, double db, bool rising) {
    for (double ms = std::max(2.0, fromMs); (ms + 2.0) * 48.0 <= x.size(); ms += 0.25) {
      const auto c = static_cast<std::size_t>(ms * 48.0);
      const double level = toDb(rms(x, c - 96, c + 96) / top + 1e-12);
      if (rising ? level >= db : level <= db)
        return ms;
    }
    return -1.0;
  };

  const double ta = 206.625 * 1.244;
  const auto attack = render({{kEnv2Attack, 0.5}, {kEnv2Sustain, 1.0}}, 1.0, 0.6);
  EXPECT_NEAR(crossing(attack, 0.0, -20.0, true), 0.445 * ta, 0.02 * 0.445 * ta + 1.0);
  EXPECT_NEAR(crossing(attack, 0.0, -6.0, true), 0.842 * ta, 0.02 * 0.842 * ta + 1.0);

  const double shortAttack = 1.3347 * 2.5312 * 1.244;
  const double td = 388.8438 * 0.64;
  const auto decay = render({{kEnv2Attack, 0.0}, {kEnv2Decay, 0.5}, {kEnv2Sustain, 0.0}}, 1.0, 0.6);
  EXPECT_NEAR(crossing(decay, 8.0, -6.0, false) - shortAttack, 0.569 * td, 0.02 * 0.569 * td + 1.0);
  EXPECT_NEAR(crossing(decay, 8.0, -20.0, false) - shortAttack, 1.432 * td, 0.02 * 1.432 * td + 1.0);

  const double tr = 382.4167 * 0.87;
  const auto release = render({{kEnv2Attack, 0.0}, {kEnv2Sustain, 1.0}, {kEnv2Release, 0.5}}, 0.3, 1.3);
  EXPECT_NEAR(crossing(release, 300.0, -20.0, false) - 300.0, 1.095 * tr, 0.02 * 1.095 * tr + 1.0);
  EXPECT_NEAR(crossing(release, 300.0, -40.0, false) - 300.0, 1.543 * tr, 0.02 * 1.543 * tr + 1.0);
  EXPECT_NEAR(crossing(release, 300.0, -60.0, false) - 300.0, 1.943 * tr, 0.02 * 1.943 * tr + 1.0);
}

inline void checkGlideReachesNinetyPercentAtItsTime(const Renderer& renderLeft)
{
  // Solo, portamento 378 ms: from note 57 to 69 legato, the pitch is 90 % of the way at 378 ms.
  constexpr int kAssignMode = 7, kPortamento = 10;
  const double rate = 48000.0;
  const auto x =
      renderLeft({{kVcoMix, 0.0}, {kVco1Wave, 0.0}, {kVcfCutoff, 0.6}, {kAssignMode, 0.0}, {kPortamento, 0.8}},
                 {{0.0, 57, 1.0, 2.0}, {0.5, 69, 1.0, 1.5}}, 2.0, rate);
  const double t = 0.5 + 0.378;
  const double hz = peakFrequency(slice(x, rate, t - 0.015, t + 0.015), rate, 300.0, 460.0, 2.0);
  EXPECT_NEAR(12.0 * std::log2(hz / 440.0) + 69.0, 57.0 + 0.9 * 12.0, 0.15);
}

inline void checkUnisonPartialsAtTheirSpread(const Renderer& renderLeft)
{
  // Unison-1, polyphony 8, full detune: eight partials at +-53, +-41.3, +-29.2, +-17.0 cents.
  constexpr int kAssignMode = 7, kUnisonDetune = 8;
  const double rate = 48000.0;
  const auto x =
      renderLeft({{kVcoMix, 0.0}, {kVco1Wave, 0.0}, {kVcfCutoff, 0.6}, {kAssignMode, 0.25}, {kUnisonDetune, 1.0}},
                 {{0.0, 69, 1.0, 6.0}}, 6.0, rate);
  const std::size_t n = 262144;
  const auto mag = magnitudeSpectrum(x, 9600, n);
  const double binHz = rate / n;
  double strongest = 0.0;
  for (std::size_t k = static_cast<std::size_t>(400.0 / binHz); k < static_cast<std::size_t>(480.0 / binHz); ++k)
    strongest = std::max(strongest, mag[k]);
  for (double cents : {-53.0, -41.34, -29.15, -16.96, 16.96, 29.15, 41.34, 53.0}) {
    const double lo = 440.0 * std::exp2((cents - 4.0) / 1200.0), hi = 440.0 * std::exp2((cents + 4.0) / 1200.0);
    double local = 0.0;
    for (std::size_t k = static_cast<std::size_t>(lo / binHz); k <= static_cast<std::size_t>(hi / binHz); ++k)
      local = std::max(local, mag[k]);
    EXPECT_GT(local, 0.25 * strongest) << "no partial near " << cents << " cents";
  }
  // And nothing at the unison centre, where no voice sits.
  double centre = 0.0;
  for (std::size_t k = static_cast<std::size_t>(439.0 / binHz); k <= static_cast<std::size_t>(441.0 / binHz); ++k)
    centre = std::max(centre, mag[k]);
  EXPECT_LT(centre, 0.2 * strongest);
}

inline void checkNinthNoteStealsTheOldest(const Renderer& renderLeft)
{
  // Poly-1, polyphony 8, nine held notes: eight pitches sound, the first one is gone.
  const double rate = 48000.0;
  const int notes[9] = {60, 62, 64, 65, 67, 69, 71, 72, 74};
  std::vector<Note> events;
  for (int i = 0; i < 9; ++i)
    events.push_back({0.01 * i, notes[i], 1.0, 2.0});
  const auto x = renderLeft({{kVcoMix, 0.0}, {kVco1Wave, 0.0}, {kVcfCutoff, 0.6}}, events, 1.5, rate);
  const auto window = slice(x, rate, 0.8, 1.3);
  auto level = [&](int note) { return toneAmplitude(window, rate, 440.0 * std::exp2((note - 69) / 12.0)); };
  double weakestSounding = 1e9;
  for (int i = 1; i < 9; ++i)
    weakestSounding = std::min(weakestSounding, level(notes[i]));
  EXPECT_LT(toDb(level(notes[0]) / weakestSounding), -40.0);
}

} // namespace cv9::test::sound
