// The sound at every oversampling factor and host rate against 1x on a 48 kHz host: the top of the
// ladder's range, and 1x at 44.1 and 48 kHz kept bit for bit.
#include "engine/HalfbandDecimator.h"
#include "engine/NoiseSource.h"
#include "params/ParamCurves.h"
#include "tests/engine/EngineRenderer.h"
#include "tests/engine/KernelWidths.h"
#include "tests/engine/SoundChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace cv9::test::sound;
using cv9::test::engineRenderer;
using cv9::test::toDb;

constexpr int kVco2Wave = 25;
constexpr int kVcfEnvAmount = 33;
constexpr int kEnv1Attack = 38;
constexpr int kEnv1Decay = 39;
constexpr int kEnv1Sustain = 40;
constexpr int kCrossMod = 59;
constexpr double kSaw = 1.0 / 3.0;
constexpr double kPulse = 2.0 / 3.0;

struct RateSetup {
  double hostRate;
  int oversampling;
};
constexpr RateSetup kSetups[] = {{48000.0, 2}, {48000.0, 4}, {96000.0, 1}, {192000.0, 1}};

// Most of 40 ms frames' magnitudes (dBFS) at each bin: what stood out at any moment of a sweep.
struct PeakHold {
  double binHz = 0.0;
  std::vector<double> db;

  double near(double hz, double spreadHz) const
  {
    const auto lo = static_cast<std::size_t>(std::max(0.0, (hz - spreadHz) / binHz));
    const auto hi = std::min(db.size() - 1, static_cast<std::size_t>((hz + spreadHz) / binHz + 1.0));
    double most = -400.0;
    for (std::size_t k = lo; k <= hi; ++k)
      most = std::max(most, db[k]);
    return most;
  }
};

PeakHold peakHold(const std::vector<double>& x, double rate)
{
  std::size_t n = 1;
  while (n < static_cast<std::size_t>(rate * 0.04))
    n *= 2;
  PeakHold p;
  p.binHz = rate / static_cast<double>(n);
  p.db.assign(n / 2, -400.0);
  for (std::size_t from = 0; from + n <= x.size(); from += n / 2) {
    const auto mag = cv9::test::magnitudeSpectrum(x, from, n);
    for (std::size_t k = 0; k < mag.size(); ++k)
      p.db[k] = std::max(p.db[k], toDb(mag[k] + 1e-20));
  }
  return p;
}

double levelDb(const std::vector<double>& x) { return toDb(cv9::test::rms(x, 0, x.size()) + 1e-20); }

// FNV-1a over the samples' bytes.
std::uint64_t hashOf(const std::vector<double>& x)
{
  std::uint64_t h = 14695981039346656037ull;
  for (double v : x) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    for (unsigned char b : bytes)
      h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

} // namespace

// Saw and pulse, note 48, the filter envelope sweeping down from the top of the range to the
// knob. The ladder's feedback used to fade only below 0.4 of a 48 kHz rate, and faster rates let it
// ring at 17-19.5 kHz, louder than the note. Every line above -60 dBFS at the plug-in's output
// between 15 and 40 kHz must be one the 1x rendering on a 48 kHz host has too, at most 10 dB weaker
// (within 1 %, or folded at 48 kHz minus its frequency: the ladder's own distortion of a resonance
// near 14 kHz reaches 28 kHz on a fast host and 20 kHz folded at 48 kHz, at the same level), and the
// level must be within 1 dB. The engine alone renders 12.5 dB above the plug-in at its default
// volume (the same settings through cv9-render: -6.2 against -18.7 dBFS for the saw, -2.3 against
// -14.8 for the pulse), so -60 dBFS there is -47.5 here. What is left above -60 dB here is the
// band limit: the note's harmonics at 20-23 kHz that 1x keeps weaker, and the resonance's second
// harmonic at 25.8 kHz on fast hosts (at most -50.3 dB).
constexpr double kLineFloorDb = -60.0 + 12.5;

TEST(EngineRates, LadderTopSoundsAsAt48kHz)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "measured in the plain build only (seconds of rendering, ten times slower there)";
#endif
  const std::vector<Note> note = {{0.0, 48, 0.8, 0.45}};
  const std::vector<int> paths = {0, cv9::test::kernelWidths().back()};
  for (int path : paths) {
    const Renderer render = engineRenderer(path);
    for (double wave : {kSaw, kPulse})
      for (double knob : {0.85, 0.9, 1.0})
        for (double resonance : {0.2, 0.4, 0.7}) {
          const Sets sets = {{kVco1Wave, wave},     {kVcoMix, 0.0},     {kVcfCutoff, knob}, {kVcfResonance, resonance},
                             {kVcfEnvAmount, 0.15}, {kEnv1Attack, 0.0}, {kEnv1Decay, 0.4},  {kEnv1Sustain, 0.0}};
          const auto base = render(sets, note, 0.5, 48000.0, 1);
          const PeakHold baseSpectrum = peakHold(base, 48000.0);
          const double baseLevel = levelDb(base);
          std::string row;
          char text[160];
          std::snprintf(text, sizeof text, "path %d %s knob %.2f res %.1f: 1x/48k %.1f dBFS;", path,
                        wave == kSaw ? "saw  " : "pulse", knob, resonance, baseLevel);
          row += text;
          for (const RateSetup& s : kSetups) {
            const auto x = render(sets, note, 0.5, s.hostRate, s.oversampling);
            const PeakHold spectrum = peakHold(x, s.hostRate);
            const double level = levelDb(x) - baseLevel;
            double worstHz = 0.0, worstDb = -400.0;
            for (std::size_t k = 1; k + 1 < spectrum.db.size(); ++k) {
              const double hz = k * spectrum.binHz, db = spectrum.db[k];
              if (hz < 15000.0 || hz > 40000.0 || db <= kLineFloorDb || db < spectrum.db[k - 1] ||
                  db < spectrum.db[k + 1])
                continue;
              const double at48 = baseSpectrum.near(hz < 24000.0 ? hz : 48000.0 - hz, std::max(60.0, 0.01 * hz));
              if (db - at48 > 10.0 && db > worstDb) {
                worstDb = db;
                worstHz = hz;
              }
            }
            std::snprintf(text, sizeof text, " %dx/%.0fk %+.2f dB%s", s.oversampling, s.hostRate / 1000.0, level,
                          worstHz > 0.0 ? " NEW LINE" : "");
            row += text;
            EXPECT_LT(std::fabs(level), 1.0) << row;
            EXPECT_EQ(worstHz, 0.0) << row << ": a line at " << worstHz << " Hz, " << worstDb << " dBFS";
          }
          std::printf("%s\n", row.c_str());
        }
  }
}

// 1x on 44.1 and 48 kHz hosts renders as it did before the rates above it changed: the ladder
// swept through the top of its range at high resonance and a deeply cross-modulated voice, on the
// reference path and every kernel width (the vector widths agree with one another bit for bit).
TEST(EngineRates, OneTimesAt44And48kHzUnchanged)
{
  struct Case {
    const char* name;
    Sets sets;
    double rate;
    std::uint64_t reference, oneWide, vector; // the kernel one lane wide and on vector lanes
  };
  const Sets ladderTop = {{kVco1Wave, kSaw},     {kVcoMix, 0.0},     {kVcfCutoff, 0.85}, {kVcfResonance, 0.4},
                          {kVcfEnvAmount, 0.15}, {kEnv1Attack, 0.0}, {kEnv1Decay, 0.4},  {kEnv1Sustain, 0.0}};
  const Sets crossModSaw = {{kVco1Wave, kSaw}, {kVcoMix, 0.3}, {kCrossMod, 1.0}, {kVcfCutoff, 1.0}};
  const Sets crossModTriangle = {{kVco1Wave, 0.0}, {kVco2Wave, kPulse}, {kVco2Range, 1.0},
                                 {kVcoMix, 0.4},   {kCrossMod, 0.45},   {kVcfCutoff, 1.0}};
  const Case cases[] = {
      {"ladder top", ladderTop, 48000.0, 16938953296470194318u, 14047543269086451124u, 6429644122613004108u},
      {"ladder top", ladderTop, 44100.0, 2443590171741782882u, 15207885811688373162u, 3343835605739438841u},
      {"cross-mod saw", crossModSaw, 48000.0, 12613135010644611398u, 9881270037102557609u, 9881270037102557609u},
      {"cross-mod saw", crossModSaw, 44100.0, 3133505100345919619u, 14433024927141870884u, 14433024927141870884u},
      {"cross-mod triangle", crossModTriangle, 48000.0, 13400848234333349680u, 13002969872435142523u,
       13002969872435142523u},
      {"cross-mod triangle", crossModTriangle, 44100.0, 13092304204071873142u, 7417264552683136541u,
       7417264552683136541u},
  };
  const std::vector<Note> notes = {{0.0, 48, 0.8, 0.2}, {0.1, 84, 0.9, 0.15}};
  for (const Case& c : cases) {
    const std::uint64_t reference = hashOf(engineRenderer(0)(c.sets, notes, 0.3, c.rate, 1));
    std::printf("%s at %.0f Hz: reference %llu\n", c.name, c.rate, static_cast<unsigned long long>(reference));
    EXPECT_EQ(reference, c.reference) << c.name << " at " << c.rate;
    for (int width : cv9::test::kernelWidths()) {
      const std::uint64_t kernel = hashOf(engineRenderer(width)(c.sets, notes, 0.3, c.rate, 1));
      std::printf("%s at %.0f Hz: width %d %llu\n", c.name, c.rate, width, static_cast<unsigned long long>(kernel));
      EXPECT_EQ(kernel, width == 1 ? c.oneWide : c.vector) << c.name << " at " << c.rate << " width " << width;
    }
  }
}

namespace {

struct Partial {
  double hz;
  double db;
};

// A spectrum in dB, with the frequency of one bin.
struct Spectrum {
  double binHz = 0.0;
  std::vector<double> db;

  // The strongest bin between lo and hi, its frequency and level refined by a parabola through the
  // log magnitudes.
  Partial strongest(double lo, double hi) const
  {
    std::size_t at = std::max<std::size_t>(1, static_cast<std::size_t>(lo / binHz));
    for (auto k = at; k <= static_cast<std::size_t>(hi / binHz) && k + 1 < db.size(); ++k)
      if (db[k] > db[at])
        at = k;
    const double l = db[at - 1], c = db[at], u = db[at + 1];
    const double p = 0.5 * (l - u) / (l - 2.0 * c + u);
    return {(static_cast<double>(at) + p) * binHz, c - 0.25 * (l - u) * p};
  }
};

// The spectrum (dB) of `length` samples of x from `from` on: a Hann window zero-padded to bins of
// at most maxBinHz.
Spectrum hannSpectrum(const std::vector<double>& x, double rate, std::size_t from, std::size_t length, double maxBinHz)
{
  std::size_t n = 1;
  while (n < static_cast<std::size_t>(rate / maxBinHz))
    n *= 2;
  std::vector<std::complex<double>> a(n);
  double wsum = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double w =
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length));
    a[i] = w * x[from + i];
    wsum += w;
  }
  cv9::dsp::fft(a);
  Spectrum s;
  s.binHz = rate / static_cast<double>(n);
  s.db.resize(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k)
    s.db[k] = toDb(2.0 * std::abs(a[k]) / wsum + 1e-20);
  return s;
}

// The strongest spectral peaks below 8 kHz of x over 0.34 s from 0.15 s on (a Hann window zero-padded
// to bins of at most 1.5 Hz, each peak refined by a parabola through the log magnitudes), strongest
// first.
std::vector<Partial> strongestPartials(const std::vector<double>& x, double rate, std::size_t count)
{
  const Spectrum spectrum =
      hannSpectrum(x, rate, static_cast<std::size_t>(0.15 * rate), static_cast<std::size_t>(0.34 * rate), 1.5);
  const std::vector<double>& db = spectrum.db;
  const double binHz = spectrum.binHz;
  std::vector<Partial> peaks;
  for (std::size_t k = 2; k + 2 < db.size() && static_cast<double>(k) * binHz < 8000.0; ++k) {
    // The padding widens each peak over several bins: a maximum over two bins each side.
    if (!(db[k] > db[k - 1] && db[k] >= db[k + 1] && db[k] > db[k - 2] && db[k] >= db[k + 2]))
      continue;
    const double l = db[k - 1], c = db[k], r = db[k + 1];
    const double p = 0.5 * (l - r) / (l - 2.0 * c + r);
    peaks.push_back({(static_cast<double>(k) + p) * binHz, c - 0.25 * (l - r) * p});
  }
  std::sort(peaks.begin(), peaks.end(), [](const Partial& u, const Partial& v) { return u.db > v.db; });
  peaks.resize(std::min(peaks.size(), count));
  return peaks;
}

struct Gap {
  double cents = 0.0;
  double db = 0.0;
};

// The worst of how far the 8 strongest of a's partials lie from the nearest of b's.
Gap worstGap(const std::vector<Partial>& a, const std::vector<Partial>& b)
{
  Gap worst;
  for (std::size_t i = 0; i < std::min<std::size_t>(8, a.size()); ++i) {
    Gap nearest{1e9, 0.0};
    for (const Partial& q : b) {
      const double cents = std::fabs(cv9::test::centsBetween(q.hz, a[i].hz));
      if (cents < nearest.cents)
        nearest = {cents, std::fabs(q.db - a[i].db)};
    }
    worst = {std::max(worst.cents, nearest.cents), std::max(worst.db, nearest.db)};
  }
  return worst;
}

} // namespace

// VCO1 cross-modulated by VCO2 (saw and pulse, several depths, notes 48-84): the 8 strongest
// partials below 8 kHz at 1x on a 48 kHz host are found again at 2x, at 4x and at 1x on a 96 kHz
// host (and theirs in it) within 5 cents and 1.5 dB. VCO1 used to follow the average of VCO2's last
// two samples, a shorter time at faster rates, and its frequency stopped at half of each rate (24 kHz
// at 48 kHz, 96 kHz at 4x), so its mean pitch rose with the rate: up to 79 cents at depth 0.3, and
// 750 cents at full depth with VCO1 at 2' on note 84.
//
// Deeper and higher rows differ at 1x for a reason that stays: 48 kHz resolves VCO2's reset coarsely
// (its band-limited step spans two samples, the average two more), and VCO1's exponent weighs the
// top of VCO2's ramp most, so VCO1's mean pitch at 1x sits below the value faster rates converge on
// (the error falls about fourfold per doubling of the rate: full depth, note 84, -6.4 cents at 48 kHz,
// -1.7 at 96, -0.5 at 192). The partials at VCO1's pitch minus multiples of the note's magnify that
// many times (depth 0.3, note 84: VCO1 at 1159 Hz over a 1047 Hz note, 0.6 cents of VCO1 are
// 5.4 cents of the 112 Hz difference tone), and two partials close to each other trade level
// (depth 0.6, note 60: 5.5 dB). There the oversampled renderings are held to a 768 kHz one instead
// (4x within 10 cents and 1.5 dB, closer than 1x; on the kernel) and 1x to the limits the rows state.
TEST(EngineRates, CrossModPartialsAsAt48kHz)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "measured in the plain build only (seconds of rendering, ten times slower there)";
#endif
  constexpr int kVco1Range = 21;
  constexpr RateSetup kCompared[] = {{48000.0, 2}, {48000.0, 4}, {96000.0, 1}};
  constexpr RateSetup kFastest = {192000.0, 4};
  struct Row {
    double range; // VCO1's range (0.5: 8', 1: 2')
    double depth;
    int key;
    double cents, db; // the limits against 1x at 48 kHz; 0: printed only
  };
  std::vector<Row> rows;
  for (double depth : {0.15, 0.3, 0.6, 1.0})
    for (int key : {48, 60, 72, 84}) {
      Row r{0.5, depth, key, 5.0, 1.5};
      if (depth == 0.3 && key == 84)
        r.cents = 6.0; // measured 5.1
      if (depth == 0.6 && key == 60)
        r.db = 6.0; // measured 5.5
      if (depth == 0.6 && key == 84)
        r.cents = 8.0; // measured 6.7
      if (depth == 1.0)
        r.cents = r.db = 0.0; // 6.5-149 cents
      rows.push_back(r);
    }
  rows.push_back({1.0, 1.0, 84, 20.0, 1.5}); // measured 17.2 cents; beyond 24 kHz at 1x
  const std::vector<int> paths = {0, cv9::test::kernelWidths().back()};
  for (int path : paths) {
    const Renderer render = engineRenderer(path);
    for (double wave : {kSaw, kPulse})
      for (const Row& r : rows) {
        const Sets sets = {
            {kVco1Wave, wave}, {kVco1Range, r.range}, {kVcoMix, 0.3}, {kCrossMod, r.depth}, {kVcfCutoff, 1.0}};
        const std::vector<Note> note = {{0.0, r.key, 0.8, 0.6}};
        const auto partials = [&](const RateSetup& s) {
          return strongestPartials(render(sets, note, 0.5, s.hostRate, s.oversampling), s.hostRate, 24);
        };
        const auto gap = [](const std::vector<Partial>& a, const std::vector<Partial>& b) {
          const Gap there = worstGap(a, b), back = worstGap(b, a);
          return Gap{std::max(there.cents, back.cents), std::max(there.db, back.db)};
        };
        const auto base = partials({48000.0, 1});
        std::string row;
        char text[160];
        std::snprintf(text, sizeof text, "path %d %s %s depth %.2f note %d:", path, wave == kSaw ? "saw  " : "pulse",
                      r.range == 1.0 ? "2'" : "8'", r.depth, r.key);
        row += text;
        std::vector<Partial> fourTimes;
        for (const RateSetup& s : kCompared) {
          const auto other = partials(s);
          const Gap g = gap(base, other);
          std::snprintf(text, sizeof text, " %dx/%.0fk %.1f c %.2f dB;", s.oversampling, s.hostRate / 1000.0, g.cents,
                        g.db);
          row += text;
          if (r.cents > 0.0) {
            EXPECT_LE(g.cents, r.cents) << row;
            EXPECT_LE(g.db, r.db) << row;
          }
          if (s.oversampling == 4)
            fourTimes = other;
        }
        if ((r.cents != 5.0 || r.db != 1.5) && path == paths.back()) {
          const auto fastest = partials(kFastest);
          const Gap atOne = gap(fastest, base), atFour = gap(fastest, fourTimes);
          std::snprintf(text, sizeof text, " against 768k: 1x %.1f c %.2f dB, 4x %.1f c %.2f dB", atOne.cents, atOne.db,
                        atFour.cents, atFour.db);
          row += text;
          EXPECT_LE(atFour.cents, 10.0) << row;
          EXPECT_LE(atFour.db, 1.5) << row;
          EXPECT_LT(atFour.cents, atOne.cents) << row;
        }
        std::printf("%s\n", row.c_str());
      }
  }
}

namespace {

// Power (dB) in the 1/3-octave bands centred from 100 Hz to 16 kHz: Hann segments of about 85 ms,
// half overlapping, from `from` on.
std::vector<double> thirdOctaveBands(const std::vector<double>& x, std::size_t from, double rate)
{
  std::size_t n = 1;
  while (n < static_cast<std::size_t>(rate / 12.0))
    n *= 2;
  std::vector<double> power(n / 2, 0.0);
  for (std::size_t at = from; at + n <= x.size(); at += n / 2) {
    const auto mag = cv9::test::magnitudeSpectrum(x, at, n);
    for (std::size_t k = 0; k < mag.size(); ++k)
      power[k] += mag[k] * mag[k];
  }
  const double binHz = rate / static_cast<double>(n);
  std::vector<double> bands;
  for (int b = -10; b <= 12; ++b) {
    const double centre = 1000.0 * std::exp2(b / 3.0);
    double sum = 1e-30;
    for (std::size_t k = 1; k < power.size(); ++k) {
      const double hz = static_cast<double>(k) * binHz;
      if (hz >= centre * std::exp2(-1.0 / 6.0) && hz < centre * std::exp2(1.0 / 6.0))
        sum += power[k];
    }
    bands.push_back(10.0 * std::log10(sum));
  }
  return bands;
}

double bandCentre(std::size_t band) { return 1000.0 * std::exp2((static_cast<double>(band) - 10.0) / 3.0); }

} // namespace

// The shared noise, alone (brought to the host rate as the plug-in does) and as VCO2's waveform
// through the open filter: its 1/3-octave bands at 2x, 4x and at 1x on 96 and 192 kHz hosts are
// those of 1x on a 48 kHz host. Generated at the internal rate, the noise's white source, colouring
// and level were set per sample of that rate, and its bands moved by up to 1.8 dB below 8 kHz and
// 2-3 dB at 16-20 kHz (hats and claps 2.2-2.4 dB louder at 4x). The voice rows stop at 5 kHz: above
// that the open ladder and the output filter still let more through at faster rates (+0.4-0.5 dB at
// 6.3 kHz, +0.6-0.7 at 8 kHz, +1.4-1.7 at 12.7 kHz, +3.1-3.8 at 16 kHz against 1x at 48 kHz), a rise
// of the filters, not of the noise.
TEST(EngineRates, NoiseBandsAsAt48kHz)
{
  constexpr int kVco2WaveNoise = 25;
  const auto noiseAlone = [](double hostRate, int oversampling) {
    cv9::dsp::NoiseSource noise;
    noise.prepare(hostRate * oversampling);
    cv9::dsp::HalfbandDecimator decimator;
    std::vector<double> out(static_cast<std::size_t>(1.2 * hostRate));
    double run[4];
    for (double& y : out) {
      for (int k = 0; k < oversampling; ++k)
        run[k] = noise.tick();
      y = decimator.process(run, oversampling);
    }
    return out;
  };
  const Sets voice = {{kVco2WaveNoise, 1.0}, {kVcoMix, 1.0}, {kVcfCutoff, 1.0}, {kVcfResonance, 0.0}};
  const std::vector<Note> note = {{0.0, 60, 0.8, 1.2}};
  const Renderer render = engineRenderer(0);
  struct Row {
    const char* name;
    double topHz, toleranceDb;
    std::function<std::vector<double>(double, int)> render;
  };
  const Row rows[] = {
      {"noise alone", 16000.0, 0.1, noiseAlone},
      {"VCO2 noise, filter open", 5100.0, 0.5,
       [&](double hostRate, int oversampling) { return render(voice, note, 1.2, hostRate, oversampling); }},
  };
  for (const Row& r : rows) {
    const auto base = thirdOctaveBands(r.render(48000.0, 1), 9600, 48000.0);
    for (const RateSetup& s : kSetups) {
      const auto bands = thirdOctaveBands(r.render(s.hostRate, s.oversampling),
                                          static_cast<std::size_t>(0.2 * s.hostRate), s.hostRate);
      double worst = 0.0, worstHz = 0.0;
      for (std::size_t b = 0; b < bands.size() && bandCentre(b) <= r.topHz; ++b)
        if (std::fabs(bands[b] - base[b]) > std::fabs(worst)) {
          worst = bands[b] - base[b];
          worstHz = bandCentre(b);
        }
      std::printf("%s %dx/%.0fk: worst band %.0f Hz %+.2f dB\n", r.name, s.oversampling, s.hostRate / 1000.0, worstHz,
                  worst);
      EXPECT_LE(std::fabs(worst), r.toleranceDb)
          << r.name << " at " << s.oversampling << "x on " << s.hostRate << " Hz: " << worstHz << " Hz";
    }
  }
}

namespace {

Spectrum spectrumOf(const std::vector<double>& x, double rate)
{
  const auto from = static_cast<std::size_t>(0.1 * rate);
  return hannSpectrum(x, rate, from, x.size() - from, 2.0);
}

} // namespace

// The ladder's resonance and self-oscillation at every rate and factor, as on the host's family (48
// kHz for hosts of 48 kHz and up, 44.1 kHz for that host). Its resonance curves are made for a
// ladder stepping at 192 kHz, as it does at 1x on a 48 kHz host (four steps per sample). Above
// 288 kHz (4x on 96 kHz, 2x and 4x on 192 kHz) it stepped once per sample, its feedback came round
// sooner than the curves allow for, and the resonance and the self-oscillation collapsed; on 88.2
// and 176.4 kHz hosts it steps at 176.4 kHz, and rang 10-58 cents flat with its threshold
// elsewhere; and the output smoothing's 5 kHz poles at the faster rates kept up to 2.6 dB less of
// the resonance at 11-16 kHz than 1x's do.
//
// Resonance: a saw on note 24 through the filter, the strongest line between half and twice the
// cutoff (a harmonic at the resonance's peak, or the ladder's own line where it oscillates), against
// 4x on the family's rate, whose oscillator is that of the faster rates (1x's own saw moves these
// lines by up to 1.3 dB at cutoff 0.85). Self-oscillation: resonance 1 over a triangle on note 0
// (its corners kick the ladder every 61 ms; its harmonics lie far below the line), and 0.7 where
// that rings well above its threshold (from 0.85; at 0.75 it rings 30 dB down, where a feedback
// 0.03 % apart moves the level by 3 dB), against 1x. All within 5 cents, and within 1 dB up to
// cutoff 0.85 (at 0.9 the feedback fades out and resonance 0.7 rings near its threshold again). 1x
// on 44.1 kHz folds the third harmonic of a line near 11 kHz to 200 Hz below it, so its rows end at
// 0.75.
TEST(EngineRates, LadderResonanceAsAt48kHz)
{
  const Renderer render = engineRenderer(cv9::test::kernelWidths().back());
  const RateSetup compared[] = {{48000.0, 4}, {96000.0, 1},  {96000.0, 4}, {192000.0, 4}, {88200.0, 1},
                                {88200.0, 4}, {176400.0, 2}, {44100.0, 2}, {44100.0, 4}};
  constexpr double kSeconds = 0.3;
  constexpr double kSawResonances[] = {0.5, 0.7, 0.85};
  for (double knob : {0.3, 0.5, 0.65, 0.75, 0.85, 0.9}) {
    const double cutoffHz = 1.157 * cv9::VcfCutoffCurve(knob, 5.0, 30000.0);
    const auto line = [&](const RateSetup& r, double wave, double resonance) {
      const Sets sets = {{kVco1Wave, wave}, {kVcoMix, 0.0}, {kVcfCutoff, knob}, {kVcfResonance, resonance}};
      return spectrumOf(
                 render(sets, {{0.0, wave == kSaw ? 24 : 0, 0.8, kSeconds}}, kSeconds, r.hostRate, r.oversampling),
                 r.hostRate)
          .strongest(cutoffHz / 2.0, std::min(2.0 * cutoffHz, 20000.0));
    };
    std::vector<double> oscillating = {1.0};
    if (knob >= 0.85)
      oscillating.push_back(0.7);
    for (const double family : {48000.0, 44100.0}) {
      const RateSetup one = {family, 1}, four = {family, 4};
      std::vector<Partial> sawAtFour, atOne;
      if (knob <= 0.85)
        for (double resonance : kSawResonances)
          sawAtFour.push_back(line(four, kSaw, resonance));
      for (double resonance : oscillating)
        atOne.push_back(line(one, 0.0, resonance));
      for (const RateSetup& c : compared) {
        if ((c.hostRate == 44100.0) != (family == 44100.0) || (family == 44100.0 && knob > 0.75))
          continue;
        std::string row;
        char text[200];
        std::snprintf(text, sizeof text, "knob %.2f %dx/%.1fk:", knob, c.oversampling, c.hostRate / 1000.0);
        row += text;
        const auto compare = [&](const char* what, double resonance, const Partial& p, const Partial& reference) {
          const double cents = cv9::test::centsBetween(p.hz, reference.hz), db = p.db - reference.db;
          std::snprintf(text, sizeof text, " %s %.2f %+.1f c %+.2f dB (%.0f Hz %.1f dBFS);", what, resonance, cents, db,
                        p.hz, p.db);
          row += text;
          EXPECT_LE(std::fabs(cents), 5.0) << row;
          if (knob <= 0.85) {
            EXPECT_LE(std::fabs(db), 1.0) << row;
          }
        };
        if (c.hostRate != four.hostRate || c.oversampling != four.oversampling)
          for (std::size_t i = 0; i < sawAtFour.size(); ++i)
            compare("saw", kSawResonances[i], line(c, kSaw, kSawResonances[i]), sawAtFour[i]);
        for (std::size_t i = 0; i < oscillating.size(); ++i)
          compare("oscillating", oscillating[i], line(c, 0.0, oscillating[i]), atOne[i]);
        std::printf("%s\n", row.c_str());
      }
    }
  }
}

// 2x and 4x on a 44.1 kHz host fade the feedback as 1x there does: the limits are fractions of the
// host's rate (up to 48 kHz), not of 48 kHz whatever the host. A saw on note 48 at cutoff 0.90 and
// resonance 0.6 had its 120th harmonic (15.7 kHz) about 50 dB louder at 4x than at 1x; at cutoff
// 0.88 and resonance 0.4, about 25 dB weaker. Within 6 dB: 1x's own oscillator leaves its harmonics
// near 16 kHz at 44.1 kHz 3-4 dB weaker than the faster rates do.
TEST(EngineRates, LadderTopFollowsTheHostRate)
{
  const Renderer render = engineRenderer(cv9::test::kernelWidths().back());
  struct Case {
    double knob, resonance;
  };
  for (const Case& c : {Case{0.9, 0.6}, Case{0.88, 0.4}}) {
    const Sets sets = {{kVco1Wave, kSaw}, {kVcoMix, 0.0}, {kVcfCutoff, c.knob}, {kVcfResonance, c.resonance}};
    const auto level = [&](int oversampling) {
      const auto x = render(sets, {{0.0, 48, 0.8, 0.3}}, 0.3, 44100.0, oversampling);
      const Spectrum s = spectrumOf(x, 44100.0);
      const double f0 = 440.0 * std::exp2((48 - 69) / 12.0);
      return s.strongest(120.0 * f0 - 10.0, 120.0 * f0 + 10.0).db;
    };
    const double one = level(1);
    for (int oversampling : {2, 4}) {
      const double db = level(oversampling);
      std::printf("knob %.2f res %.1f: 120th harmonic %.1f dBFS at 1x, %.1f at %dx\n", c.knob, c.resonance, one, db,
                  oversampling);
      EXPECT_LE(std::fabs(db - one), 6.0) << c.knob << " " << c.resonance << " at " << oversampling << "x";
    }
  }
}
