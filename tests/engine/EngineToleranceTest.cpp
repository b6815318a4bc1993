// The voice kernel held to the reference path (the plain voice loop with the exact formulas): the
// benchmark patches and a few more rendered through both tones, the decimators and the output
// stage at 48 kHz with 1x, 2x and 4x oversampling, on every kernel width the processor has.
#include "engine/ToneEngine.h"
#include "tests/engine/EnginePlayer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/KernelWidths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using cv9::dsp::ToneEngine;

namespace {

using Settings = cv9::test::EngineSettings;

// How a patch is held to the reference:
// - Waveform: the difference signal's RMS at least limitDb below the reference's RMS.
// - Spectrum: the level within 0.1 dB, the strongest component within 1 cent, every 1/3-octave
//   band that holds the sound within 0.5 dB and those bands together within 0.1 dB (the RMS of
//   their differences): for a ladder that self-oscillates, in stretches or throughout, whose
//   oscillation any change of its coefficients shifts in phase. A shifted phase moves single bands
//   at random (here up to 0.23 dB, 0.05 dB over all bands); an approximation that is wrong moves
//   many bands together (a tanh 1e-2 high in the kernel: 0.42-0.64 dB in the worst band, which the
//   0.5 alone lets through at 1x and 4x, and 0.17-0.24 dB over all bands).
// - Chaotic: the level within 0.5 dB. The benchmark's busy patch cross-modulates VCO1 by a VCO2
//   that VCO1 resets: a loop in which a change of 1e-12 in the tuning grows to the size of the
//   signal within milliseconds, so that the reference and the reference with its tuning moved by
//   1e-12 differ by up to 0.26 dB in level and 6 dB in a 1/3-octave band, and the strongest
//   component of its chords moves between partials. Its sweeps, cross-mod and modulation are held
//   to the spectrum in its twin with the loop opened (sync 2->1).
enum class Form { Waveform, Spectrum, Chaotic };

enum class Playing { Chords, FewVoices, HeldNote, GlidingStack };

struct TolerancePatch {
  const char* name;
  Settings tone;  // upper-tone indexes, applied to both tones
  Settings patch; // patch-block offsets, applied to both tones
  Playing playing;
  Form form;
  double limitDb;         // Waveform only
  double lengthScale = 1; // times the seconds below (the figures' builds only)
};

// The figures are measured on 2 s (4 s for one patch, below). The sanitizer builds check memory, not figures: they render
// less, which is too short for the spectrum form's narrow low bands, so there only finiteness holds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kSeconds = 0.5;
constexpr bool kFiguresChecked = false;
#else
constexpr double kSeconds = 2.0;
constexpr bool kFiguresChecked = true;
#endif
constexpr double kRate = 48000.0;

// Upper-tone indexes and normalized values. Busy: VCO1 triangle cross-modulated by a VCO2 saw synced
// to it, LFO on pitch and filter, filter envelope (5 ms / 300 ms) at resonance 0.9.
const Settings kBusy = {{22, 0.0},    {25, 1.0 / 3.0}, {59, 0.5}, {62, 0.5}, {53, 0.5},   {34, 0.3},
                        {38, 0.0447}, {39, 0.4669},    {33, 0.6}, {30, 0.9}, {29, 0.5409}};
// Sweep: two saws, the filter envelope and the LFO on pitch and filter, resonance 0.3. (Driven much
// harder, the ladder passes through stretches where it amplifies any difference in its state from
// 1e-14 to 1e-3 within a few hundred samples, in the reference too: what a waveform can show there
// is a shifted ring, so the waveform form keeps to a patch that does not.)
const Settings kSweep = {{22, 1.0 / 3.0}, {53, 0.5}, {34, 0.2}, {38, 0.0447},
                         {39, 0.4669},    {33, 0.3}, {30, 0.3}, {29, 0.5409}};
// The sweep with ENV1 on the pitch and on the cross-mod (VCO1 modulated by VCO2, no sync).
const Settings kEnvMod = [] {
  Settings s = kSweep;
  s.insert(s.end(), {{54, 0.5}, {59, 0.5}, {60, 0.5}});
  return s;
}();

const std::vector<TolerancePatch>& patches()
{
  static const std::vector<TolerancePatch> table = {
      // Saws, the filter still: near exact.
      {"static", {{29, 0.6}}, {}, Playing::Chords, Form::Waveform, -90.0},
      {"busy", kBusy, {}, Playing::Chords, Form::Chaotic, 0.0},
      // Its ladder self-oscillates in stretches whose onsets any change of the coefficients shifts,
      // and where the cutoff jitter wanders decides how far: over 2 s single bands moved by up to
      // 0.97 dB (0.22 dB over all bands) at 2x and 4x eight lanes wide once the jitter stepped at
      // 48 kHz at every factor, and by 0.78-0.85 dB at 1x on every path with its first step a
      // quarter sample later, the kernel unchanged. Over 4 s: at most 0.33 dB (0.09 dB).
      {"busy, sync 2->1",
       [] {
         Settings s = kBusy;
         s[3].second = 1.0;
         return s;
       }(),
       {},
       Playing::Chords,
       Form::Spectrum,
       0.0,
       2.0},
      {"sweep", kSweep, {}, Playing::Chords, Form::Waveform, -60.0},
      {"envmod", kEnvMod, {}, Playing::Chords, Form::Waveform, -60.0},
      // Four voices per tone with short releases (ENV2's, the filter copy's): about every other
      // chord, both tones' voices share lane groups.
      {"sweep, four voices",
       [] {
         Settings s = kSweep;
         s.insert(s.end(), {{47, 0.2}, {41, 0.2}});
         return s;
       }(),
       {},
       Playing::FewVoices,
       Form::Waveform,
       -60.0},
      {"self-oscillating", {{29, 0.5}, {30, 1.0}}, {}, Playing::HeldNote, Form::Spectrum, 0.0},
      // Cross-mod at full and sync at its last setting, 2->1 (VCO1 reset by VCO2: no loop).
      {"cross-mod and sync at full", {{59, 1.0}, {62, 1.0}, {29, 0.7}}, {}, Playing::Chords, Form::Waveform, -60.0},
      // Unison-1 at full detune (its voices drift), portamento: the stack glides to a legato note.
      {"unison", {{29, 0.6}}, {{1, 0.25}, {2, 1.0}, {4, 0.5}}, Playing::GlidingStack, Form::Waveform, -60.0},
  };
  return table;
}

using Note = cv9::test::EngineNote;

std::vector<Note> performanceFor(Playing playing, double seconds)
{
  std::vector<Note> notes;
  switch (playing) {
  case Playing::Chords:
    // Six notes over five octaves, a new chord every 250 ms (as the benchmark plays them).
    for (int c = 0; c < static_cast<int>(seconds * 4); ++c)
      for (int i = 0; i < 6; ++i)
        notes.push_back({0.25 * c, 36 + (i * 61 / 6 + c * 5) % 61, 0.5 + 0.02 * i, 0.25});
    break;
  case Playing::FewVoices:
    // Four notes at a time, released early enough to fall silent before the next ones: each tone's
    // voices stay in the first half of a lane group, so the tones share their groups.
    for (int c = 0; c < static_cast<int>(seconds * 4); ++c)
      for (int i = 0; i < 4; ++i)
        notes.push_back({0.25 * c, 36 + (i * 61 / 4 + c * 5) % 61, 0.5 + 0.05 * i, 0.15});
    break;
  case Playing::HeldNote:
    notes.push_back({0.0, 48, 0.8, seconds});
    break;
  case Playing::GlidingStack:
    notes.push_back({0.0, 57, 0.8, 0.25 * seconds});
    notes.push_back({0.125 * seconds, 69, 0.8, 0.75 * seconds});
    break;
  }
  return notes;
}

// Both tones play every note (as in the Dual key mode), rendered the way the plug-in's block loop
// renders them: the engines in runs between note events at the internal rate, their sum decimated
// to the host rate. Returns one channel; width 0 renders the reference path.
std::vector<double> render(const TolerancePatch& patch, int oversampling, int width)
{
  cv9::test::FlushToZeroScope flushToZero;
  auto upper = std::make_unique<ToneEngine>();
  auto lower = std::make_unique<ToneEngine>();
  lower->setLowerTone(true);
  for (ToneEngine* e : {upper.get(), lower.get()}) {
    if (width == 0) {
      e->setReferencePath(true);
    } else {
      e->setLaneWidth(width);
      EXPECT_EQ(e->laneWidth(), width);
    }
    e->prepare(kRate * oversampling, oversampling);
  }
  cv9::test::setUpTone(*upper, false, patch.tone, patch.patch);
  cv9::test::setUpTone(*lower, true, patch.tone, patch.patch);
  for (ToneEngine* e : {upper.get(), lower.get()})
    e->setPolyphony(cv9::dsp::polyphonyFromChoice(4.0));

  const double seconds = kFiguresChecked ? kSeconds * patch.lengthScale : kSeconds;
  return cv9::test::playEngines({upper.get(), lower.get()}, performanceFor(patch.playing, seconds), seconds, kRate,
                                oversampling);
}

double differenceDb(const std::vector<double>& reference, const std::vector<double>& x)
{
  double signal = 0.0, difference = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    signal += reference[i] * reference[i];
    difference += (x[i] - reference[i]) * (x[i] - reference[i]);
  }
  return 10.0 * std::log10(difference / signal);
}

// What the spectrum form compares, after the first 10 %: the level, the strongest component between
// 60 Hz and 2 kHz (the spectrum's loudest bin, refined on the whole stretch) and the energy in
// 1/3-octave bands from 50 Hz to 16 kHz (dB).
struct Spectrum {
  double rms = 0.0;
  double strongestHz = 0.0;
  std::vector<double> bands;
};

Spectrum spectrumOf(const std::vector<double>& x)
{
  const std::size_t from = x.size() / 10;
  Spectrum s;
  s.rms = cv9::test::rms(x, from, x.size());
  std::size_t n = 1;
  while (2 * n <= x.size() - from)
    n *= 2;
  const auto mag = cv9::test::magnitudeSpectrum(x, from, n);
  const double binHz = kRate / static_cast<double>(n);
  std::size_t peak = 0;
  for (auto k = static_cast<std::size_t>(60.0 / binHz); k <= static_cast<std::size_t>(2000.0 / binHz); ++k)
    if (mag[k] > mag[peak])
      peak = k;
  const std::vector<double> stretch(x.begin() + static_cast<long>(from), x.end());
  s.strongestHz = cv9::test::peakFrequency(stretch, kRate, static_cast<double>(peak) * binHz,
                                           static_cast<double>(peak) * binHz, binHz);
  for (double centre = 50.0; centre < 16000.0; centre *= std::exp2(1.0 / 3.0)) {
    const auto lo = static_cast<std::size_t>(centre * std::exp2(-1.0 / 6.0) / binHz);
    const auto hi = static_cast<std::size_t>(centre * std::exp2(1.0 / 6.0) / binHz);
    double energy = 1e-30;
    for (std::size_t k = lo; k < hi && k < mag.size(); ++k)
      energy += mag[k] * mag[k];
    s.bands.push_back(10.0 * std::log10(energy));
  }
  return s;
}

struct SpectrumFigures {
  double levelDb = 0.0; // level difference
  double cents = 0.0;   // the strongest component's difference
  double worstBandDb = 0.0;
  double bandsRmsDb = 0.0; // the RMS of the bands' differences
};

SpectrumFigures compareSpectra(const Spectrum& reference, const Spectrum& x)
{
  SpectrumFigures figures;
  figures.levelDb = cv9::test::toDb(x.rms / reference.rms);
  figures.cents = cv9::test::centsBetween(x.strongestHz, reference.strongestHz);
  // The bands that hold the sound (within 30 dB of the loudest); the ones far below carry too
  // little energy for their level to mean anything.
  const double loudest = *std::max_element(reference.bands.begin(), reference.bands.end());
  double squares = 0.0;
  int counted = 0;
  for (std::size_t i = 0; i < reference.bands.size(); ++i)
    if (reference.bands[i] > loudest - 30.0) {
      const double db = x.bands[i] - reference.bands[i];
      figures.worstBandDb = std::max(figures.worstBandDb, std::fabs(db));
      squares += db * db;
      ++counted;
    }
  figures.bandsRmsDb = std::sqrt(squares / counted);
  return figures;
}

struct Case {
  std::size_t patch;
  int oversampling;
};

class EngineTolerance : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(EngineTolerance, KernelWithinToleranceOfTheReference)
{
  const TolerancePatch& patch = patches()[GetParam().patch];
  const int oversampling = GetParam().oversampling;
  const std::vector<double> reference = render(patch, oversampling, 0);
  ASSERT_GT(cv9::test::rms(reference, 0, reference.size()), 1e-3) << "the reference is silent";
  const Spectrum referenceSpectrum = patch.form == Form::Spectrum ? spectrumOf(reference) : Spectrum{};
  cv9::test::printKernelWidths();
  for (int width : cv9::test::kernelWidths()) {
    const std::vector<double> x = render(patch, oversampling, width);
    ASSERT_EQ(x.size(), reference.size());
    for (double v : x)
      ASSERT_TRUE(std::isfinite(v));
    if (!kFiguresChecked)
      continue;
    if (patch.form == Form::Waveform) {
      const double db = differenceDb(reference, x);
      std::printf("%-28s %dx width %d: difference %7.1f dB (limit %.0f)\n", patch.name, oversampling, width, db,
                  patch.limitDb);
      EXPECT_LT(db, patch.limitDb) << oversampling << "x width " << width;
    } else if (patch.form == Form::Spectrum) {
      const SpectrumFigures s = compareSpectra(referenceSpectrum, spectrumOf(x));
      std::printf("%-28s %dx width %d: level %+.3f dB, strongest %+.3f cents, worst band %.3f dB, bands %.3f dB "
                  "(difference %.1f dB)\n",
                  patch.name, oversampling, width, s.levelDb, s.cents, s.worstBandDb, s.bandsRmsDb,
                  differenceDb(reference, x));
      EXPECT_LT(std::fabs(s.levelDb), 0.1) << oversampling << "x width " << width;
      EXPECT_LT(std::fabs(s.cents), 1.0) << oversampling << "x width " << width;
      EXPECT_LT(s.worstBandDb, 0.5) << oversampling << "x width " << width;
      EXPECT_LT(s.bandsRmsDb, 0.1) << oversampling << "x width " << width;
    } else {
      const double levelDb = cv9::test::toDb(cv9::test::rms(x, x.size() / 10, x.size()) /
                                             cv9::test::rms(reference, x.size() / 10, x.size()));
      std::printf("%-28s %dx width %d: level %+.3f dB (difference %.1f dB)\n", patch.name, oversampling, width, levelDb,
                  differenceDb(reference, x));
      EXPECT_LT(std::fabs(levelDb), 0.5) << oversampling << "x width " << width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PatchesAndOversampling, EngineTolerance, testing::ValuesIn([] {
                           std::vector<Case> cases;
                           for (std::size_t p = 0; p < patches().size(); ++p)
                             for (int os : {1, 2, 4})
                               cases.push_back({p, os});
                           return cases;
                         }()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = patches()[info.param.patch].name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           return name + "_" + std::to_string(info.param.oversampling) + "x";
                         });
