// The factory set as a user gets it: what the set holds (folders, sequence and layered patches,
// effect types) and how every patch sounds, measured on short renders through the plug-in class.
#include "presets/FactoryTable.h"
#include "presets/PatchDocument.h"
#include "tools/factory/FactoryAudition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace cv9::factory {
namespace {

using nlohmann::json;

// The sanitizer builds check memory, not how the set sounds: there every 16th patch plays at each
// rate, and the level and timbre measures (minutes of rendering there) are left to the plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kPatchStride = 16;
constexpr bool kSoundMeasured = false;
#else
constexpr std::size_t kPatchStride = 1;
constexpr bool kSoundMeasured = true;
#endif

struct FactoryPatch {
  std::string path, folder;
  json document;
  bool seqArp = false;
};

const std::vector<FactoryPatch>& Patches()
{
  static const std::vector<FactoryPatch> patches = [] {
    std::vector<FactoryPatch> out;
    for (const auto& row : kFactoryPresets) {
      if (!row.relativePath.ends_with(".cvp"))
        continue;
      FactoryPatch p;
      p.path = std::string(row.relativePath);
      p.folder = p.path.substr(0, p.path.find('/'));
      p.document = json::parse(row.text, nullptr, false);
      p.seqArp = PhraseKindFor(p.path, p.document) == PhraseKind::kHeldChord;
      out.push_back(std::move(p));
    }
    return out;
  }();
  return patches;
}

double Param(const FactoryPatch& p, const char* key)
{
  const json& params = p.document["patch"]["params"];
  return params.contains(key) && params[key].is_number() ? params[key].get<double>() : 0.0;
}

double ToneParam(const FactoryPatch& p, const char* key)
{
  const json& params = p.document["patch"]["toneA"]["params"];
  return params.contains(key) && params[key].is_number() ? params[key].get<double>() : 0.0;
}

std::string LowerCaseName(const std::string& path)
{
  std::string name = path.substr(path.rfind('/') + 1);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

// Names that promise a stereo image: a section (strings, choir, brass) is many players.
bool PromisesWidth(const std::string& path)
{
  const std::string name = LowerCaseName(path);
  for (const char* word : {"fat", "wide", "stereo", "ensemble", "unison", "choir", "strings", "brass"})
    if (name.find(word) != std::string::npos)
      return true;
  return false;
}

TEST(FactorySet, HoldsEveryCategorySequencesLayersAndEffectType)
{
  const std::map<std::string, int> floors = {
      {"Bass", 28},          {"Brass & Poly", 16},  {"Keyboard", 16},         {"Lead", 21},
      {"Mallet & Bell", 16}, {"Pad & Strings", 29}, {"SE & Percussions", 24}, {"Woodwinds", 6}};
  std::map<std::string, int> counts;
  int seqArp = 0, layered = 0;
  std::map<int, int> effectTypes;
  std::set<std::string> names;
  for (const FactoryPatch& p : Patches()) {
    ASSERT_TRUE(IsPatchDocument(p.document)) << p.path;
    EXPECT_EQ(p.document.value("kind", ""), "patch") << p.path;
    EXPECT_TRUE(floors.count(p.folder)) << "patch outside the category folders: " << p.path;
    ++counts[p.folder];
    seqArp += p.seqArp ? 1 : 0;
    layered += std::lround(Param(p, "patch.keyMode") * 3.0) != 0 ? 1 : 0;
    for (int slot = 1; slot <= 5; ++slot)
      ++effectTypes[static_cast<int>(
          std::lround(Param(p, ("patch.fx" + std::to_string(slot) + ".type").c_str()) * 15.0))];
  }
  for (const auto& [folder, floor] : floors)
    EXPECT_GE(counts[folder], floor) << folder;
  EXPECT_GE(seqArp, 12);
  EXPECT_GE(layered, 12);
  for (int type = 1; type <= 12; ++type)
    EXPECT_GE(effectTypes[type], 2) << "effect type " << type;
}

// Every patch's brief phrase (made to reach every layer) at 48 kHz from a new instance: its loudness
// within the set by ITU-R BS.1770, its peaks, no gap between detached chords, width where its name
// promises it and a mono sum that keeps the sound (a club system or a phone plays mono), and what its
// category promises. The basses also play the leads' melody, so that
// their brightness is compared with the leads' on the same notes.
TEST(FactorySet, EveryPatchIsLevelledAndSoundsLikeItsCategory)
{
  if (!kSoundMeasured)
    GTEST_SKIP() << "measured in the plain build";
  const Phrase melody = MakePhrase(PhraseKind::kMelody, true);
  std::map<std::string, Measures> measures;
  std::map<std::string, double> bassCentroids;
  std::vector<double> leadCentroids;
  for (const FactoryPatch& p : Patches()) {
    PatchRenderer renderer(p.document);
    const Phrase phrase = PatchPhrase(p.path, p.document, true);
    const Measures& m = measures[p.path] = Measure(renderer.Render(phrase, {}), phrase);
    if (p.seqArp)
      continue;
    if (p.folder == "Lead")
      leadCentroids.push_back(m.centroidHz); // its own phrase is the melody
    else if (p.folder == "Bass")
      bassCentroids[p.path] = Measure(renderer.Render(melody, {}), melody).centroidHz;
  }
  std::vector<double> loudness;
  for (const auto& [path, m] : measures) {
    ASSERT_TRUE(m.finite) << path;
    // Peaks between -12 and -1 dBFS: loud enough to be heard next to the others, never near clipping.
    EXPECT_GE(m.peakDb, -12.0) << path;
    EXPECT_LE(m.peakDb, -1.0) << path;
    loudness.push_back(m.lufs);
  }
  std::sort(loudness.begin(), loudness.end());
  const double median = loudness[loudness.size() / 2];
  EXPECT_GE(median, -18.0);
  EXPECT_LE(median, -14.0);
  // The set is levelled on the report's longer phrases; the brief ones read within a few tenths of
  // them, which the 4 LU of the rule leaves room for.
  for (const auto& [path, m] : measures)
    EXPECT_NEAR(m.lufs, median, 4.0) << path << " (median " << median << " LUFS)";

  std::map<std::string, std::pair<int, int>> wideInFolder; // wide, all
  for (const FactoryPatch& p : Patches()) {
    const Measures& m = measures.at(p.path);
    // A width the name promises comes from the rack: the channels differ.
    if (PromisesWidth(p.path)) {
      EXPECT_LT(m.correlation, 0.9) << p.path << ": its name promises width";
    }
    // The mid at least as strong as the side: at most 3 dB lost in the mono sum, where unrelated
    // channels lose 3 dB and channels that cancel lose more.
    EXPECT_LE(m.monoLossDb, 3.0) << p.path << ": loses " << m.monoLossDb << " dB in mono (correlation " << m.correlation
                                 << ")";
    ++wideInFolder[p.folder].second;
    wideInFolder[p.folder].first += m.correlation < 0.9 ? 1 : 0;
    if (p.seqArp) {
      EXPECT_GT(m.onsets, 1) << p.path << ": one onset for a held chord";
      continue;
    }
    EXPECT_LE(m.gapDb, 10.0) << p.path << ": the level falls between detached notes";
    if (p.folder == "Pad & Strings") {
      EXPECT_GT(m.attackMs, 50.0) << p.path;
    }
    // Mallets, and the percussion of the effects folder (an envelope without sustain).
    const bool percussive =
        p.folder == "Mallet & Bell" || (p.folder == "SE & Percussions" && ToneParam(p, "env2.sustain") == 0.0);
    if (percussive) {
      EXPECT_LT(m.attackMs, 10.0) << p.path;
      EXPECT_GE(m.decay40Ms, 0.0) << p.path << ": never falls 40 dB";
      EXPECT_LT(m.decay40Ms, 2000.0) << p.path;
    }
  }
  for (const char* folder : {"Pad & Strings", "Brass & Poly"})
    EXPECT_GE(2 * wideInFolder[folder].first, wideInFolder[folder].second) << folder << ": fewer than half are wide";

  // A bass patch is darker than the typical lead on the same notes.
  ASSERT_FALSE(leadCentroids.empty());
  std::sort(leadCentroids.begin(), leadCentroids.end());
  const double leadMedian = leadCentroids[leadCentroids.size() / 2];
  for (const auto& [path, centroid] : bassCentroids)
    EXPECT_LT(centroid, leadMedian) << path << " is brighter than the median lead";
}

// A wah sweeps a resonant peak through the voice's range (roughly 400 Hz to 2.5 kHz): in every loud
// frame of the phrase of a patch named for it, at 1x and 4x, the strongest frequency lies below
// 3 kHz, where a filter that rings up at 10 kHz and more plays a whistle instead.
TEST(FactorySet, EveryWahSweepsItsPeakThroughTheVoiceRange)
{
  if (!kSoundMeasured)
    GTEST_SKIP() << "measured in the plain build";
  constexpr double kWahCeilingHz = 3000.0;
  int wahs = 0;
  for (const FactoryPatch& p : Patches()) {
    if (LowerCaseName(p.path).find("wah") == std::string::npos)
      continue;
    ++wahs;
    PatchRenderer renderer(p.document);
    const Phrase phrase = PatchPhrase(p.path, p.document, true);
    for (int oversampling : {1, 4}) {
      const std::vector<double> peaks =
          LoudFramePeaksHz(renderer.Render(phrase, {48000.0, oversampling}), kLoudFrameDb);
      ASSERT_FALSE(peaks.empty()) << p.path;
      EXPECT_LT(*std::max_element(peaks.begin(), peaks.end()), kWahCeilingHz)
          << p.path << " at x" << oversampling << ": its peak rises to "
          << *std::max_element(peaks.begin(), peaks.end()) << " Hz";
    }
  }
  EXPECT_GE(wahs, 3);
}

// The chord each patch is played with (four notes in the polyphonic folders and in layered
// patches, a fifth at full velocity for basses, leads and woodwinds) never clips, at 1x and 4x.
TEST(FactorySet, EveryChordKeepsHeadroomAtOneAndFourTimesOversampling)
{
  if (!kSoundMeasured)
    GTEST_SKIP() << "measured in the plain build";
  int probed = 0;
  for (const FactoryPatch& p : Patches()) {
    if (!HasChordProbe(p.path, p.document))
      continue;
    ++probed;
    PatchRenderer renderer(p.document);
    const Phrase chord = ChordProbe(p.path, p.document, true);
    for (int oversampling : {1, 4})
      EXPECT_LE(Measure(renderer.Render(chord, {48000.0, oversampling}), chord).peakDb, -1.0)
          << p.path << " at x" << oversampling;
  }
  EXPECT_GE(probed, 140) << "every folder but the effects has its chord";
}

// A layered patch plays both of its tones in its phrase (a key split on both sides of its split
// point), and a patch named a split splits the keyboard, not the MIDI channels.
TEST(FactorySet, EveryLayeredPatchSoundsBothLayers)
{
  int layered = 0;
  for (const FactoryPatch& p : Patches()) {
    const KeyLayout layout = KeyLayoutOf(p.document);
    if (p.path.find("/Split ") != std::string::npos) {
      EXPECT_EQ(layout.mode, KeyMode::kSplitByKey) << p.path;
    }
    if (!IsLayered(layout) || !kSoundMeasured)
      continue;
    ++layered;
    const Phrase phrase = PatchPhrase(p.path, p.document, true);
    PatchRenderer renderer(p.document);
    const Audio whole = renderer.Render(phrase, {});
    for (const char* tone : {"toneA", "toneB"}) {
      json muted = p.document;
      muted["patch"][tone]["params"]["vca.level"] = 0.0;
      renderer.Load(muted);
      const Audio alone = renderer.Render(phrase, {});
      double difference = 0.0, total = 0.0;
      for (std::size_t i = 0; i < whole.left.size(); ++i) {
        difference += std::pow(whole.left[i] - alone.left[i], 2) + std::pow(whole.right[i] - alone.right[i], 2);
        total += whole.left[i] * whole.left[i] + whole.right[i] * whole.right[i];
      }
      // The muted tone's part of the phrase: at least -30 dB of its power (hats over a kick are about
      // -26 dB), where a tone that the phrase never reaches adds nothing at all.
      EXPECT_GT(difference, 1e-3 * total) << p.path << ": " << tone << " is not heard in the phrase";
    }
  }
  EXPECT_TRUE(layered >= 12 || !kSoundMeasured) << layered;
}

// No two patches sound nearly alike: the fingerprints of the comparison notes are further apart
// than a third of the set's median distance. A copy of another patch (as a channel split played
// from one keyboard is of its upper tone) reads 0; one patch with a shallow tremolo added, or
// through another modulation effect, reads about a tenth of the median; a bell and the same bell
// through a slow stereo phaser and a quiet echo read 0.28; the closest designed pairs (the saw bass
// and its darker, held variant) read about 0.35.
TEST(FactorySet, NoTwoPatchesAreNearlyAlike)
{
  if (!kSoundMeasured)
    GTEST_SKIP() << "measured in the plain build";
  std::vector<Fingerprint> prints;
  for (const FactoryPatch& p : Patches())
    prints.push_back(MakeFingerprint(RenderPatch(p.document, ComparisonNote(p.document), {})));
  std::vector<double> distances;
  for (std::size_t i = 0; i < prints.size(); ++i)
    for (std::size_t j = i + 1; j < prints.size(); ++j)
      distances.push_back(FingerprintDistance(prints[i], prints[j]));
  std::vector<double> sorted = distances;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::size_t k = 0;
  for (std::size_t i = 0; i < prints.size(); ++i)
    for (std::size_t j = i + 1; j < prints.size(); ++j, ++k)
      EXPECT_GE(distances[k], median / 3.0)
          << Patches()[i].path << " and " << Patches()[j].path << " (median " << median << " dB)";
}

// The noise source in the mix (VCO2's last waveform), a random LFO that moves the sound, or the
// arpeggiator in random order.
bool PlaysRandomValues(const FactoryPatch& p)
{
  for (const char* tone : {"toneA", "toneB"}) {
    const json& params = p.document["patch"][tone]["params"];
    const auto value = [&params](const char* key) { return params.value(key, 0.0); };
    if (value("vco2.wave") == 1.0 && value("vco.mix") > 0.0)
      return true;
    if (value("lfo1.wave") == 1.0 &&
        (value("vcoMod.lfoAmount") > 0.0 || value("vcf.lfoAmount") > 0.0 || value("vca.lfoAmount") > 0.0))
      return true;
  }
  for (int slot = 1; slot <= 5; ++slot) {
    const std::string fx = "patch.fx" + std::to_string(slot);
    if (std::lround(Param(p, (fx + ".type").c_str()) * 15.0) == 12 &&
        std::lround(Param(p, (fx + ".p0").c_str()) * 5.0) == 3)
      return true;
  }
  return false;
}

double RmsDb(const Audio& audio)
{
  double sum = 0.0;
  for (std::size_t i = 0; i < audio.left.size(); ++i)
    sum += audio.left[i] * audio.left[i] + audio.right[i] * audio.right[i];
  return sum > 0.0 ? 10.0 * std::log10(sum / (2.0 * static_cast<double>(audio.left.size()))) : -300.0;
}

// Every patch on one held note per octave (C2 to C6) at 1x and 4x oversampling, from one instance
// without glide (which would carry the previous render's note into the next), rendered once for
// both rules below.
//
// Tuning: a pitched patch plays in tune: the partial its design names (the pitch column) is within
// 15 cents of the note's at both factors. The detuned pairs and vibrato of pads and leads read up to
// about 14 cents at C3, where their two oscillators are less than a bin apart.
//
// And by the partial a listener hears: the strongest one (a bell's, whatever partial the design
// names) lies within 25 cents of a note an octave or a fifth from the played one, and keeps its place
// within 15 cents from C2 to C6 and at both factors, so that a melody stays in tune with itself. A
// held key of an arpeggio or sequence patch plays a pattern of notes and gaps, not one note: its
// notes are tuned by the partial the design names.
//
// Oversampling: 4x removes aliasing and adds nothing a listener hears at 1x: the share of the
// energy above 15 kHz at 4x is at most kHighBandMarginDb above the 1x render's, unless it stays
// under kHighBandFloorDb of the whole, and the level stays within 1.5 dB. A ladder that rings at its
// top end whistles at 17-19.5 kHz at 4x only: Alarm, Metal Hit and Siren read 30-46 dB more there,
// at 0 to -5 dB of the whole, and Clap 13 dB louder.
TEST(FactorySet, EveryPatchPlaysInTuneAndTheSameAtOneAndFourTimesOversampling)
{
  if (!kSoundMeasured)
    GTEST_SKIP() << "measured in the plain build";
  // 4x keeps partials that 1x thins out near its Nyquist frequency: honest patches read up to about
  // 10 dB more above 15 kHz, and resonant patches more than 20 dB (Resonant Lead at C6, resonant
  // basses at C2), but from under -35 dB of the whole: a thousandth of the note's energy, up where
  // few hear, next to the rest of the note.
  constexpr double kHighBandMarginDb = 12.0;
  constexpr double kHighBandFloorDb = -30.0;
  PatchRenderer renderer(Patches().front().document);
  for (const FactoryPatch& p : Patches()) {
    const DesignPitch pitch = DesignPitchOf(p.path);
    EXPECT_TRUE(pitch.known) << p.path << ": not in the design table's pitch column";
    // Drums, noise and effects play the noise source or random steps, and so do the patches that mix
    // in noise or have a random LFO or arpeggio, whose values differ at each internal rate (Noise Pad's
    // resonant noise peaks 2 dB apart at C3): their peaks are random extremes (one hat reads 5 dB
    // apart), so their energy is compared, within 2.5 dB: the hats of Split Kick & Hat read up to
    // 1.7 dB more at 4x, where the open ladder passes more of 12-20 kHz (the noise itself is the same
    // at every rate).
    const bool randomSound = !pitch.pitched || PlaysRandomValues(p);
    const double tolerance = randomSound ? 2.5 : 1.5;
    renderer.Load(WithoutGlide(p.document));
    std::vector<double> offCents;
    std::string readings;
    for (int note : kTuningNotes) {
      const double hz = TunedPartialHz(pitch, KeyLayoutOf(p.document), note);
      double highDb[2], levelDb[2];
      for (int k = 0; k < 2; ++k) {
        const int oversampling = k == 0 ? 1 : 4;
        const Audio audio = renderer.Render(TuningNote(note), {48000.0, oversampling});
        if (hz > 0.0) {
          const double cents = PitchCentreCents(audio, hz, kTuningReadFrom, kTuningReadTo);
          EXPECT_LE(std::abs(cents), 15.0) // NaN fails too: no partial near the one named
              << p.path << " (" << pitch.name << ") at note " << note << ", x" << oversampling << ": " << cents
              << " cents";
        }
        if (pitch.pitched && !p.seqArp) {
          const PartialTune tune = StrongestPartialTune(audio, note);
          offCents.push_back(tune.offCents);
          readings += " " + std::to_string(note) + "x" + std::to_string(oversampling) + ":" +
                      std::to_string(std::lround(tune.intervalCents));
          EXPECT_LE(std::abs(tune.offCents), 25.0)
              << p.path << " at note " << note << ", x" << oversampling << ": its strongest partial lies "
              << tune.intervalCents << " cents from the note, " << tune.offCents << " from an octave or a fifth";
        }
        highDb[k] = HighBandShareDb(audio);
        levelDb[k] = randomSound ? RmsDb(audio) : Measure(audio, TuningNote(note)).peakDb;
      }
      if (highDb[1] > kHighBandFloorDb) {
        EXPECT_LE(highDb[1] - highDb[0], kHighBandMarginDb) << p.path << " at note " << note << ": " << highDb[0]
                                                            << " dB above 15 kHz at x1, " << highDb[1] << " at x4";
      }
      EXPECT_LE(std::abs(levelDb[1] - levelDb[0]), tolerance)
          << p.path << " at note " << note << ": " << (randomSound ? "RMS" : "peak") << " at x4 differs by "
          << levelDb[1] - levelDb[0] << " dB";
    }
    if (!offCents.empty()) {
      const auto [low, high] = std::minmax_element(offCents.begin(), offCents.end());
      EXPECT_LE(*high - *low, 15.0) << p.path << ": its strongest partial wanders over " << *high - *low
                                    << " cents (note x factor: cents from the note)" << readings;
    }
  }
}

// Every patch at every rate and oversampling factor, from one instance that the host restores each
// patch into and restarts for each render, as a user who changes the project's rate hears it:
// finite, sounding, and silent before its note (nothing carried over from the render before). 48 kHz
// at the instrument's own 1x is the levelling test's render.
TEST(FactorySet, EveryPatchPlaysAtEachRateAndOversampling)
{
  struct Case {
    double rate;
    int oversampling;
  };
  const Case cases[] = {{44100.0, 0}, {96000.0, 0}, {48000.0, 2}, {48000.0, 4}};
  Phrase note;
  note.notes = {{0.1, 0.3, 60, 100}};
  note.seconds = 0.5;
  PatchRenderer renderer(Patches().front().document);
  for (std::size_t n = 0; n < Patches().size(); n += kPatchStride) {
    const FactoryPatch& p = Patches()[n];
    renderer.Load(p.document);
    for (const Case& c : cases) {
      const Audio audio = renderer.Render(note, {c.rate, c.oversampling});
      const Measures m = Measure(audio, note);
      EXPECT_TRUE(m.finite) << p.path << " at " << c.rate << " Hz, x" << c.oversampling;
      EXPECT_GT(m.peakDb, -60.0) << p.path << " at " << c.rate << " Hz, x" << c.oversampling;
      double before = 0.0;
      for (std::size_t i = 0; i < static_cast<std::size_t>(0.09 * c.rate) && i < audio.left.size(); ++i)
        before = std::max({before, std::abs(audio.left[i]), std::abs(audio.right[i])});
      EXPECT_LT(before, 1e-6) << p.path << " at " << c.rate << " Hz, x" << c.oversampling << ": sound before the note";
    }
  }
}

} // namespace
} // namespace cv9::factory
