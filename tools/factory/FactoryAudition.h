// Auditioning a factory patch: the phrase its category is played with, a render through the
// instrument plug-in class as a user hears it (arpeggiator, duck and output stage included), and
// the measurements of the report and of the factory-set test.
#pragma once

#include "tools/render/PluginRenderer.h"
#include "tools/render/WavReader.h"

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
};

// Bass line, chords (pads, brass, keys), a melody (leads, woodwinds), single hits (percussion,
// effects, mallets) and a held chord (arpeggiator and sequence patches, tempo 120).
enum class PhraseKind { kBassLine, kChords, kMelody, kHits, kHeldChord };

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
// brief: the short form the test renders (a few notes, shorter tail).
Phrase MakePhrase(PhraseKind kind, bool brief);

struct RenderSettings {
  double rate = 48000.0;
  int oversampling = 0; // 1, 2 or 4; 0 keeps the instrument's own
};

using Audio = render::StereoAudio;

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
  double peakDb = -300.0;  // highest sample of either channel
  double rmsDb = -300.0;   // loudness: RMS of the 50 ms blocks within 20 dB of the loudest one
  double attackMs = 0.0;   // first note-on to the first 1 ms window within 3 dB of the peak
  double centroidHz = 0.0; // spectral centroid, energy-weighted over the phrase
  double decay40Ms = -1.0; // peak to the last 10 ms window above peak - 40 dB (-1: never below)
  int onsets = 0;          // level jumps of 6 dB or more within 40 ms while keys are held
};

Measures Measure(const Audio& audio, const Phrase& phrase);

// Magnitude spectrogram in dB: frames of 2048 samples hopped by 512, bins up to 12 kHz.
std::vector<std::vector<float>> Spectrogram(const Audio& audio, int& binsPerFrame);

} // namespace cv9::factory
