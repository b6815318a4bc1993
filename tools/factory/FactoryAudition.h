// Auditioning a factory patch: the phrase its category is played with, a render through the
// instrument plug-in class as a user hears it (arpeggiator, duck and output stage included), and
// the measurements of the report and of the factory-set test.
#pragma once

#include "tools/factory/SoundMeasures.h"
#include "tools/render/PluginRenderer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace cv9::factory {

struct PhraseNote {
  double start = 0.0;  // seconds
  double length = 0.0; // seconds the key is held
  int note = 60;
  int velocity = 100;
  int channel = 0; // MIDI channel 1 is 0
};

// Bass line, chords (pads, brass, keys), a melody (leads, woodwinds), single hits (percussion and
// effects), single hits and then a chord (mallets and bells, played in chords too) and a held chord
// (arpeggiator and sequence patches, tempo 120).
enum class PhraseKind { kBassLine, kChords, kMelody, kHits, kHitsAndChord, kHeldChord };

struct Phrase {
  PhraseKind kind = PhraseKind::kChords;
  std::vector<PhraseNote> notes;
  double seconds = 0.0; // render length: the last release plus the tail
};

inline constexpr std::string_view kSeqArpTag = "Seq & Arp";
inline constexpr double kPhraseTempo = 120.0;

// The first folder of the relative path and the patch's tags decide the phrase.
PhraseKind PhraseKindFor(std::string_view relativePath, const nlohmann::json& document);
const char* PhraseKindName(PhraseKind kind);
// brief: the short form the test renders (fewer notes, shorter tail; the chords as in the full form).
Phrase MakePhrase(PhraseKind kind, bool brief);

// How the keys reach the two tones (the key mode's order in the patch: whole, Split-2 by MIDI
// channel, Split-1 by key, dual) and the split point's key.
enum class KeyMode { kWhole, kSplitByChannel, kSplitByKey, kDual };
struct KeyLayout {
  KeyMode mode = KeyMode::kWhole;
  int splitPoint = 60; // the lowest key of the upper tone in Split-1
};
KeyLayout KeyLayoutOf(const nlohmann::json& document);
bool IsLayered(const KeyLayout& layout);

// The phrase of the patch's category, made to play every layer: a key-split patch gets notes on the
// side of the split the phrase misses (a fifth below or above the split point, with the phrase's
// first notes), a channel-split one plays every note on MIDI channels 1 and 2.
Phrase PatchPhrase(std::string_view relativePath, const nlohmann::json& document, bool brief);

// The chord a patch must play without clipping: C3 G3 C4 E4 at velocity 100 for the polyphonic
// folders and every layered patch, C3 + G3 at velocity 127 for basses, leads and woodwinds, held
// 1.5 s and reaching every layer as PatchPhrase does; nothing for the effects and percussion.
bool HasChordProbe(std::string_view relativePath, const nlohmann::json& document);
Phrase ChordProbe(std::string_view relativePath, const nlohmann::json& document, bool brief);

// Two notes, C3 softly and C4 hard, each held over a second and released, reaching every layer as
// PatchPhrase does: what every patch is compared with every other by (fingerprints), so that
// velocity, key follow and the delayed LFO tell patches apart.
Phrase ComparisonNote(const nlohmann::json& document);
// One note held long enough for its pitch to be read (from kTuningReadFrom to kTuningReadTo seconds,
// after the attack and a pitch envelope's blip, before the release).
Phrase TuningNote(int note);
inline constexpr double kTuningReadFrom = 0.5;
inline constexpr double kTuningReadTo = 1.2;
// The document without glide, for the tuning notes: a glide only carries the note played before
// (in the previous render, too) into the next one, and settles on the note.
nlohmann::json WithoutGlide(nlohmann::json document);
// C2 to C6, the notes every patch's tuning is read at.
inline constexpr int kTuningNotes[] = {36, 48, 60, 72, 84};

// The strongest partial of a tuning note (read from kTuningReadFrom to kTuningReadTo), which a
// listener hears as the note of a bell: its interval from the played note in cents, and how far that
// lies from the nearest note of the equal-tempered scale a whole number of octaves, or octaves and a
// fifth, above or below the played note (the notes a harmonic tone's strong partials sit on). NaN
// when nothing sounds.
struct PartialTune {
  double intervalCents = 0.0;
  double offCents = 0.0;
};
PartialTune StrongestPartialTune(const Audio& audio, int note);

// The frames of a phrase whose spectral peak is read (LoudFramePeaksHz): those within 20 dB of the
// loudest, where the sound is heard, not its fading tail.
inline constexpr double kLoudFrameDb = 20.0;

// The partial a patch is tuned by, as the design table states it (`tools/factory/pitches.json`,
// written with the set): its frequency over the played note's, below the split point and from it
// (the same for a patch without a key split). A patch the table does not name is taken as tuned by
// its fundamental; an unpitched one (drums, noise, effects) has no partial.
struct DesignPitch {
  bool known = false;               // named by the design table
  std::string name = "fundamental"; // as the design table states it
  bool pitched = true;
  double below = 1.0, above = 1.0;
};
DesignPitch DesignPitchOf(std::string_view relativePath);
// Hz of the partial the design tunes `note` by; 0 for an unpitched patch.
double TunedPartialHz(const DesignPitch& pitch, const KeyLayout& layout, int note);

struct RenderSettings {
  double rate = 48000.0;
  int oversampling = 0; // 1, 2 or 4; 0 keeps the instrument's own
};

// Renders the phrase through the instrument with the document's sound, the transport at
// kPhraseTempo.
Audio RenderPatch(const nlohmann::json& document, const Phrase& phrase, const RenderSettings& settings);

// Renders from one instrument instance, restarted for each render as a host restarts it (cheaper
// than RenderPatch per render). Load gives it another patch's sound, as a host restores a state.
class PatchRenderer {
public:
  explicit PatchRenderer(const nlohmann::json& document);
  void Load(const nlohmann::json& document);
  Audio Render(const Phrase& phrase, const RenderSettings& settings);

private:
  render::InstrumentSession mSession;
};

struct Measures {
  bool finite = true;
  double peakDb = -300.0;     // highest sample of either channel
  double truePeakDb = -300.0; // dBTP, 4x oversampled
  double lufs = -300.0;       // BS.1770 integrated loudness
  double correlation = 1.0;   // of the two channels; 1 for mono
  double monoLossDb = 0.0;    // what the mono sum loses against the stereo sound (MonoLossDb)
  double attackMs = 0.0;      // first note-on to the first 1 ms window within 3 dB of the peak
  double centroidHz = 0.0;    // spectral centroid, energy-weighted over the phrase
  double decay40Ms = -1.0;    // peak to the last 10 ms window above peak - 40 dB (-1: never below)
  int onsets = 0;             // level jumps of 6 dB or more within 40 ms while keys are held
  // Largest fall of the level (50 ms RMS) after a note starts that follows released notes, below the
  // level just before it, while the note is held (0.75 s at most, or until the next note): a gap
  // between detached chords.
  double gapDb = 0.0;
};

Measures Measure(const Audio& audio, const Phrase& phrase);

// Magnitude spectrogram in dB: frames of 2048 samples hopped by 512, bins up to 24 kHz (or the
// audio's Nyquist frequency).
std::vector<std::vector<float>> Spectrogram(const Audio& audio, int& binsPerFrame);

} // namespace cv9::factory
