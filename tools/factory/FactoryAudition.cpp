// Phrases, rendering through the plug-in class, and the measurements of a factory patch.
#include "tools/factory/FactoryAudition.h"

#include "io/WholeFile.h"
#include "presets/ParamKeyTables.h"
#include "presets/PatchDocument.h"
#include "tools/render/PluginRenderer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>

namespace cv9::factory {
namespace {

using nlohmann::json;

constexpr double kLeadIn = 0.25; // seconds before the first note: the load's duck has ended

// Converts an amplitude to dB; 0.5 gives -6.02. Anything at or below 1e-15, including zero, gives
// the -300 floor that the Measures fields start from.
double ToDb(double x) { return x > 1e-15 ? 20.0 * std::log10(x) : -300.0; }

// A missing or wrongly typed meta or tags member yields false rather than throwing. Only an exact
// string match of the tag counts.
bool HasSeqArpTag(const json& document)
{
  const auto meta = document.find("meta");
  if (meta == document.end() || !meta->is_object())
    return false;
  const auto tags = meta->find("tags");
  if (tags == meta->end() || !tags->is_array())
    return false;
  return std::any_of(tags->begin(), tags->end(),
                     [](const json& t) { return t.is_string() && t.get<std::string>() == kSeqArpTag; });
}

void AddChord(Phrase& p, double start, double length, std::initializer_list<int> notes, int velocity)
{
  for (int n : notes)
    p.notes.push_back({start, length, n, velocity});
}

// A frame of 2048 samples hopped by 512, so frames overlap by 75%; at 48 kHz each bin is 23.4 Hz
// wide.
constexpr std::size_t kFrame = 2048;
constexpr std::size_t kHop = 512;

// Largest absolute sample of either channel per window of `window` samples.
std::vector<double> WindowPeaks(const Audio& audio, std::size_t window)
{
  // Ceiling division gives a final partial window its own entry: 1000 samples in windows of 48
  // make 21 entries. The right channel is read at the left's indices.
  std::vector<double> out((audio.left.size() + window - 1) / window, 0.0);
  for (std::size_t i = 0; i < audio.left.size(); ++i)
    out[i / window] = std::max({out[i / window], std::abs(audio.left[i]), std::abs(audio.right[i])});
  return out;
}

double RmsDb(const Audio& audio, std::size_t from, std::size_t to)
{
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i)
    sum += audio.left[i] * audio.left[i] + audio.right[i] * audio.right[i];
  // Mean power over both channels, so full-scale ±1 on both gives 0 dB. An empty range or silence
  // gives -300.
  return to > from && sum > 0.0 ? 10.0 * std::log10(sum / (2.0 * static_cast<double>(to - from))) : -300.0;
}

// For each onset after released notes (none still held): the level of the 50 ms before it against
// the quietest 50 ms window (every 10 ms) while its note is held, up to 0.75 s or the next onset.
double GapDb(const Audio& audio, const Phrase& phrase)
{
  const double rate = audio.sampleRate;
  // Negative times clamp to sample 0 and times past the end clamp to the buffer length, so windows
  // never run past the audio.
  const auto sampleAt = [&](double seconds) {
    return std::min(audio.left.size(), static_cast<std::size_t>(std::max(0.0, seconds) * rate));
  };
  // At 48 kHz this is a window of 2400 samples and a hop of 480.
  const std::size_t window = sampleAt(0.05), hop = sampleAt(0.01);
  double gap = 0.0;
  for (const PhraseNote& n : phrase.notes) {
    bool detached = false, held = false;
    // The search for the quietest window ends 0.75 s after the onset, at the note's release, or at
    // the next later onset, whichever comes first.
    double next = std::min(n.start + 0.75, n.start + n.length);
    for (const PhraseNote& o : phrase.notes) {
      // For the chords phrase, the first chord ends at 2.15 s and the second starts at 2.25 s. So
      // the second chord's notes are detached and not held. Notes sharing a start count as
      // neither, and the 1e-9 tolerance absorbs rounding in the computed starts.
      detached = detached || o.start + o.length <= n.start - 1e-9;
      held = held || (o.start < n.start - 1e-9 && o.start + o.length > n.start + 1e-9);
      if (o.start > n.start + 1e-9)
        next = std::min(next, o.start);
    }
    // The first chord's notes are skipped because nothing was released before them.
    if (!detached || held || window == 0)
      continue;
    const std::size_t onset = sampleAt(n.start);
    // The 50 ms before the onset, shortened if the onset lies within 50 ms of the start.
    const double before = RmsDb(audio, onset - std::min(onset, window), onset);
    double lowest = before;
    // Only windows lying wholly between the onset and `next` are examined.
    for (std::size_t a = onset; a + window <= sampleAt(next); a += hop)
      lowest = std::min(lowest, RmsDb(audio, a, a + window));
    // A level that only rises gives a negative difference, which never lowers the result below 0.
    gap = std::max(gap, before - lowest);
  }
  return gap;
}

} // namespace

// The tag outranks the folder. The folder is the path up to its first '/', or the whole path if
// there is none: "Bass/X.json" gives "Bass". Unlisted folders get chords.
PhraseKind PhraseKindFor(std::string_view relativePath, const json& document)
{
  if (HasSeqArpTag(document))
    return PhraseKind::kHeldChord;
  const std::string_view folder = relativePath.substr(0, relativePath.find('/'));
  if (folder == "Bass")
    return PhraseKind::kBassLine;
  if (folder == "Lead" || folder == "Woodwinds")
    return PhraseKind::kMelody;
  if (folder == "SE & Percussions")
    return PhraseKind::kHits;
  if (folder == "Mallet & Bell")
    return PhraseKind::kHitsAndChord;
  return PhraseKind::kChords;
}

const char* PhraseKindName(PhraseKind kind)
{
  switch (kind) {
  case PhraseKind::kBassLine:
    return "bass line";
  case PhraseKind::kChords:
    return "chords";
  case PhraseKind::kMelody:
    return "melody";
  case PhraseKind::kHits:
    return "hits";
  case PhraseKind::kHitsAndChord:
    return "hits and a chord";
  case PhraseKind::kHeldChord:
    return "held chord";
  }
  // Reached only for a value outside the enum's six members.
  return "";
}

// The render length is the latest release plus a tail. For the full bass line, the last note
// starts at 2.0 s and ends at 2.2 s; a 1.0 s tail gives 3.2 s.
Phrase MakePhrase(PhraseKind kind, bool brief)
{
  // The brief forms keep what the measurements need: a few notes, and after a single hit the two
  // seconds its decay must fit in.
  Phrase p;
  p.kind = kind;
  double tail = 2.0;
  switch (kind) {
  case PhraseKind::kBassLine: {
    const int line[] = {36, 36, 43, 41, 36, 48, 46, 43};
    const int count = brief ? 4 : 8;
    for (int i = 0; i < count; ++i)
      p.notes.push_back({kLeadIn + 0.25 * i, 0.2, line[i], i % 2 ? 90 : 110});
    tail = brief ? 0.6 : 1.0;
    break;
  }
  case PhraseKind::kChords: {
    // Two chords with a short break between them: a voice assignment that leaves a gap there is heard.
    // The brief form keeps their length, so that a slow attack weighs the same in its loudness.
    const double length = 1.9;
    AddChord(p, kLeadIn, length, {48, 55, 60, 64}, 90);
    // The second chord starts 0.1 s after the first is released, at 2.25 s, and ends at 4.15 s.
    // The phrase lasts 7.15 s in full form and 5.15 s brief.
    AddChord(p, kLeadIn + length + 0.1, length, {53, 57, 60, 65}, 90);
    tail = brief ? 1.0 : 3.0;
    break;
  }
  case PhraseKind::kMelody: {
    const int line[] = {60, 62, 64, 67, 64, 62, 60};
    const int count = brief ? 3 : 7;
    for (int i = 0; i < count; ++i)
      p.notes.push_back({kLeadIn + 0.5 * i, i == count - 1 ? 1.0 : 0.48, line[i], 100});
    tail = brief ? 1.0 : 1.5;
    break;
  }
  case PhraseKind::kHits:
  case PhraseKind::kHitsAndChord: {
    const int hits[] = {60, 48, 72};
    const int count = brief ? 1 : 3;
    for (int i = 0; i < count; ++i)
      p.notes.push_back({kLeadIn + 3.0 * i, 1.0, hits[i], 110});
    if (kind == PhraseKind::kHitsAndChord)
      AddChord(p, kLeadIn + 3.0 * count, 1.0, {48, 55, 60, 64}, 100);
    tail = brief ? 1.2 : 2.0;
    break;
  }
  case PhraseKind::kHeldChord:
    AddChord(p, kLeadIn, brief ? 1.5 : 3.0, {48, 55, 60, 64}, 100);
    tail = brief ? 0.5 : 1.5;
    break;
  }
  double end = 0.0;
  for (const PhraseNote& n : p.notes)
    end = std::max(end, n.start + n.length);
  p.seconds = end + tail;
  return p;
}

KeyLayout KeyLayoutOf(const json& document)
{
  const json& params = ObjectMember(ObjectMember(document, "patch"), "params");
  const auto number = [&params](const char* key, double fallback) {
    const auto v = DocumentValue(params, key);
    return v ? std::clamp(*v, 0.0, 1.0) : fallback;
  };
  KeyLayout layout;
  // Key mode 0..1 is scaled to 0..3 and rounded: 0.67 gives 2.01, which is kSplitByKey. The cast
  // assumes that enum order.
  layout.mode = static_cast<KeyMode>(std::lround(number("patch.keyMode", 0.0) * 3.0));
  // Maps 0..1 onto keys 21..108. The default of 39/87 gives 21 + 39 = 60.
  layout.splitPoint = 21 + static_cast<int>(std::lround(number("patch.splitPoint", 39.0 / 87.0) * 87.0));
  return layout;
}

// Both splits and dual count as layered.
bool IsLayered(const KeyLayout& layout) { return layout.mode != KeyMode::kWhole; }

namespace {

// Adds what a layered patch needs for both tones to sound: the other side of a key split at the
// phrase's first onsets, or every note again on the second channel.
Phrase ReachEveryLayer(Phrase p, const KeyLayout& layout)
{
  if (layout.mode == KeyMode::kSplitByChannel) {
    // The count is taken before appending, so the copies just added are not copied again.
    const std::size_t count = p.notes.size();
    for (std::size_t i = 0; i < count; ++i) {
      PhraseNote second = p.notes[i];
      // Channel index 1 is MIDI channel 2.
      second.channel = 1;
      p.notes.push_back(second);
    }
  } else if (layout.mode == KeyMode::kSplitByKey) {
    const bool below =
        std::any_of(p.notes.begin(), p.notes.end(), [&](const PhraseNote& n) { return n.note < layout.splitPoint; });
    const bool above =
        std::any_of(p.notes.begin(), p.notes.end(), [&](const PhraseNote& n) { return n.note >= layout.splitPoint; });
    if (!below || !above) {
      // Another note is added only when the phrase lies wholly on one side of the split. With a
      // split at 60 and a melody from 60 to 67, all above, every distinct start gets note 55
      // added.
      const int other = below ? layout.splitPoint + 7 : layout.splitPoint - 5;
      std::vector<PhraseNote> added;
      // lastStart collapses a chord's shared start to one added note. This relies on the notes
      // being in start order, as the phrase builders here produce them.
      double lastStart = -1.0;
      for (const PhraseNote& n : p.notes)
        if (n.start > lastStart + 1e-9) {
          added.push_back({n.start, n.length, other, n.velocity, 0});
          lastStart = n.start;
        }
      p.notes.insert(p.notes.end(), added.begin(), added.end());
    }
  }
  return p;
}

bool IsPolyphonicFolder(std::string_view folder)
{
  return folder == "Pad & Strings" || folder == "Brass & Poly" || folder == "Keyboard" || folder == "Mallet & Bell";
}

std::string_view FolderOf(std::string_view relativePath) { return relativePath.substr(0, relativePath.find('/')); }

} // namespace

Phrase PatchPhrase(std::string_view relativePath, const json& document, bool brief)
{
  // The phrase comes from the path and tags, then gains the layer notes from the document's key
  // layout.
  return ReachEveryLayer(MakePhrase(PhraseKindFor(relativePath, document), brief), KeyLayoutOf(document));
}

bool HasChordProbe(std::string_view relativePath, const json& document)
{
  const std::string_view folder = FolderOf(relativePath);
  // Effects, percussion and unlisted folders get no probe unless the patch is layered.
  return IsPolyphonicFolder(folder) || IsLayered(KeyLayoutOf(document)) || folder == "Bass" || folder == "Lead" ||
         folder == "Woodwinds";
}

Phrase ChordProbe(std::string_view relativePath, const json& document, bool brief)
{
  const KeyLayout layout = KeyLayoutOf(document);
  Phrase p;
  p.kind = PhraseKind::kChords;
  if (IsPolyphonicFolder(FolderOf(relativePath)) || IsLayered(layout))
    AddChord(p, kLeadIn, 1.5, {48, 55, 60, 64}, 100);
  else
    AddChord(p, kLeadIn, 1.5, {48, 55}, 127);
  // 0.25 + 1.5 + 1.0 = 2.75 s in full form, or 2.05 s brief.
  p.seconds = kLeadIn + 1.5 + (brief ? 0.3 : 1.0);
  return ReachEveryLayer(std::move(p), layout);
}

Phrase ComparisonNote(const json& document)
{
  Phrase p;
  p.kind = PhraseKind::kMelody;
  // C3 at velocity 50 starts at 0.25 s and C4 at 127 starts at 1.75 s. Each is held 1.2 s, the
  // last ending at 2.95 s, which leaves 0.35 s of release in the 3.3 s render.
  p.notes = {{kLeadIn, 1.2, 48, 50}, {kLeadIn + 1.5, 1.2, 60, 127}};
  p.seconds = kLeadIn + 3.3;
  return ReachEveryLayer(std::move(p), KeyLayoutOf(document));
}

Phrase TuningNote(int note)
{
  Phrase p;
  p.kind = PhraseKind::kMelody;
  // The key stays down until kTuningReadTo, so the whole read window is held. The render ends 50
  // ms after the release. This phrase gets no layer notes.
  p.notes = {{kLeadIn, kTuningReadTo - kLeadIn, note, 100}};
  p.seconds = kTuningReadTo + 0.05;
  return p;
}

json WithoutGlide(json document)
{
  // The document is taken by value, so the caller's copy keeps its glide. The keys are set only
  // when patch.params is an object.
  json& params = document["patch"]["params"];
  if (params.is_object())
    for (const char* key : {"patch.portamentoTime", "patch.lower.portamentoTime"})
      params[key] = 0.0;
  return document;
}

PartialTune StrongestPartialTune(const Audio& audio, int note)
{
  PartialTune tune;
  // The interval is measured against the equal-tempered frequency of the note, with note 69 at 440
  // Hz.
  tune.intervalCents = 1200.0 * std::log2(StrongestPartialHz(audio, kTuningReadFrom, kTuningReadTo) /
                                          (440.0 * std::exp2((note - 69) / 12.0)));
  tune.offCents = tune.intervalCents;
  // Takes the smaller distance either to a whole number of octaves or to octaves plus a fifth. For
  // note 60 with its third harmonic strongest, the interval is 1902 cents. Step 0 leaves -498, and
  // step 700 leaves 2, so offCents is 2. A NaN interval stays NaN.
  for (const double step : {0.0, 700.0}) {
    const double rest = tune.intervalCents - step;
    const double off = rest - 1200.0 * std::round(rest / 1200.0);
    if (!(std::abs(off) >= std::abs(tune.offCents)))
      tune.offCents = off;
  }
  return tune;
}

DesignPitch DesignPitchOf(std::string_view relativePath)
{
  // The table is read once, on the first call. An unreadable or non-object file becomes an empty
  // table, so every patch keeps the default pitch.
  static const json table = [] {
    json value;
    std::string error;
    if (!ReadJsonFile(CV9_FACTORY_PITCHES, value, error) || !value.is_object())
      return json::object();
    return value;
  }();
  DesignPitch pitch;
  const auto row = table.find(std::string(relativePath));
  if (row == table.end() || !row->is_object())
    return pitch;
  const auto name = row->find("pitch");
  const auto ratios = row->find("ratios");
  // A row needs a string "pitch" and an array of at most two ratios; any malformed row leaves the
  // default pitch, with known false.
  if (name == row->end() || !name->is_string() || ratios == row->end() || !ratios->is_array() || ratios->size() > 2)
    return pitch;
  for (const json& ratio : *ratios)
    if (!ratio.is_number() || !(ratio.get<double>() > 0.0))
      return pitch;
  pitch.known = true;
  pitch.name = name->get<std::string>();
  // An empty ratio list marks the patch unpitched. With one ratio, front and back are the same, so
  // below equals above.
  pitch.pitched = !ratios->empty();
  if (pitch.pitched) {
    pitch.below = ratios->front().get<double>();
    pitch.above = ratios->back().get<double>();
  }
  return pitch;
}

double TunedPartialHz(const DesignPitch& pitch, const KeyLayout& layout, int note)
{
  if (!pitch.pitched)
    return 0.0;
  const bool below = layout.mode == KeyMode::kSplitByKey && note < layout.splitPoint;
  // With ratios [1, 2] and a key split at 60: note 48 gives 1 × 130.81 = 130.81 Hz, and note 72
  // gives 2 × 523.25 = 1046.5 Hz. Only the split by key uses the below ratio.
  return (below ? pitch.below : pitch.above) * 440.0 * std::exp2((note - 69) / 12.0);
}

// The sound of a document as the parameter values its keys name (numbers clamped to 0..1, as a load
// reads them). A factory file is a complete document written by the product, so these are the
// values loadPatch leaves.
std::vector<std::pair<int, double>> DocumentSoundValues(const json& document)
{
  std::vector<std::pair<int, double>> values;
  // Only keys present in the document produce a pair; absent ones are skipped. The offset moves a
  // table's indices onto the tone's parameter range.
  const auto read = [&values](const json& params, std::span<const ParamKeyEntry> rows, int offset) {
    for (const ParamKeyEntry& row : rows)
      if (const auto v = DocumentValue(params, row.key))
        values.emplace_back(row.paramIdx + offset, *v);
  };
  const json& patch = ObjectMember(document, "patch");
  // toneA is read as the upper tone and toneB as the lower one, which takes the offsets.
  const json& upper = ObjectMember(ObjectMember(patch, "toneA"), "params");
  const json& lower = ObjectMember(ObjectMember(patch, "toneB"), "params");
  read(ObjectMember(patch, "params"), kPatchParamKeys, 0);
  read(upper, kToneParamKeys, 0);
  read(upper, kToneSyncParamKeys, 0);
  read(lower, kToneParamKeys, kLowerToneKeyOffset);
  read(lower, kToneSyncParamKeys, kLowerToneSyncKeyOffset);
  return values;
}

namespace {

render::RenderSetup PatchSetup(const json& document)
{
  render::RenderSetup setup;
  setup.sets = DocumentSoundValues(document);
  // The fixed tempo that the held-chord phrases of arpeggiator and sequence patches are played at.
  setup.tempo = kPhraseTempo;
  return setup;
}

} // namespace

PatchRenderer::PatchRenderer(const json& document) : mSession(PatchSetup(document)) {}

void PatchRenderer::Load(const json& document) { mSession.set(DocumentSoundValues(document)); }

Audio PatchRenderer::Render(const Phrase& phrase, const RenderSettings& settings)
{
  render::Performance performance;
  for (const PhraseNote& n : phrase.notes)
    render::addNote(performance, n.start, n.note, n.velocity / 127.0, n.length, n.channel);
  return mSession.render(performance, phrase.seconds, settings.rate, settings.oversampling);
}

Audio RenderPatch(const json& document, const Phrase& phrase, const RenderSettings& settings)
{
  // A fresh instance is built for each call.
  return PatchRenderer(document).Render(phrase, settings);
}

Measures Measure(const Audio& audio, const Phrase& phrase)
{
  Measures m;
  // Empty audio or an empty phrase leaves every field at its default. The first non-finite sample
  // returns with only finite changed.
  if (audio.left.empty() || phrase.notes.empty())
    return m;
  double peak = 0.0;
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    if (!std::isfinite(audio.left[i]) || !std::isfinite(audio.right[i])) {
      m.finite = false;
      return m;
    }
    peak = std::max({peak, std::abs(audio.left[i]), std::abs(audio.right[i])});
  }
  m.peakDb = ToDb(peak);

  const double rate = audio.sampleRate;
  const auto sampleAt = [&](double seconds) {
    return std::min(audio.left.size(), static_cast<std::size_t>(std::max(0.0, seconds) * rate));
  };
  double first = phrase.notes.front().start;
  double last = 0.0;
  for (const PhraseNote& n : phrase.notes) {
    first = std::min(first, n.start);
    last = std::max(last, n.start + n.length);
  }
  const std::size_t from = sampleAt(first);
  const std::size_t to = sampleAt(last);
  m.lufs = IntegratedLoudness(audio);
  m.truePeakDb = TruePeakDb(audio);
  m.correlation = ChannelCorrelation(audio);
  m.monoLossDb = MonoLossDb(audio);

  // Attack and decay of the first note (or chord): its own peak, until the next note starts.
  double nextStart = phrase.seconds;
  for (const PhraseNote& n : phrase.notes)
    if (n.start > first + 1e-9)
      nextStart = std::min(nextStart, n.start);
  // The number of samples in one millisecond, at least 1; 48 at 48 kHz.
  const std::size_t ms = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 1000.0));
  const std::vector<double> peaks1 = WindowPeaks(audio, ms);
  const std::size_t w0 = from / ms;
  const std::size_t w1 = std::min(peaks1.size(), sampleAt(nextStart) / ms);
  std::size_t peakWindow = w0;
  for (std::size_t w = w0; w < w1; ++w)
    if (peaks1[w] > peaks1[peakWindow])
      peakWindow = w;
  // When the range holds no windows, the peak is 0 and attackMs stays 0.
  const double localPeak = w1 > w0 ? peaks1[peakWindow] : 0.0;
  for (std::size_t w = w0; w < w1; ++w) {
    // -3 dB is a factor of 0.708; attackMs counts 1 ms windows from the first onset.
    if (peaks1[w] >= localPeak * std::pow(10.0, -3.0 / 20.0)) {
      m.attackMs = static_cast<double>(w - w0);
      break;
    }
  }
  std::size_t lastAbove = peakWindow;
  // 0.01 is -40 dB.
  for (std::size_t w = peakWindow; w < w1; ++w)
    if (peaks1[w] >= localPeak * 0.01)
      lastAbove = w;
  // This is reported only if more than 10 windows follow the last loud one before the next note.
  // With the peak at window 30, the last loud window at 800 and w1 at 1750, decay40Ms is 770.
  m.decay40Ms = lastAbove + 10 < w1 ? static_cast<double>(lastAbove - peakWindow) : -1.0;

  // Onsets: the RMS of 20 ms windows every 5 ms; an onset is a window at least 6 dB above the
  // quietest of the eight before it (40 ms), at most one per 50 ms.
  const std::size_t hop = 5 * ms;
  const std::size_t span = 20 * ms;
  std::vector<double> envelope;
  // Entry k covers samples from k·hop to k·hop + span.
  for (std::size_t end = span; end <= audio.left.size(); end += hop) {
    double sum = 0.0;
    for (std::size_t i = end - span; i < end; ++i)
      sum += audio.left[i] * audio.left[i] + audio.right[i] * audio.right[i];
    envelope.push_back(std::sqrt(sum / (2.0 * static_cast<double>(span))));
  }
  const double envelopePeak = envelope.empty() ? 0.0 : *std::max_element(envelope.begin(), envelope.end());
  // Starting at 100 lets the first qualifying window count at once.
  int since = 100;
  for (std::size_t k = std::max<std::size_t>(8, from / hop); k < std::min(envelope.size(), to / hop); ++k, ++since) {
    const double before = *std::min_element(envelope.begin() + static_cast<std::ptrdiff_t>(k - 8),
                                            envelope.begin() + static_cast<std::ptrdiff_t>(k));
    // An onset needs a level above 1% of the phrase's loudest entry, at least twice the quietest
    // of the 8 entries before it, and 10 entries since the last onset.
    if (envelope[k] > envelopePeak * 0.01 && envelope[k] >= 2.0 * std::max(before, 1e-12) && since >= 10) {
      ++m.onsets;
      since = 0;
    }
  }

  m.gapDb = GapDb(audio, phrase);

  double weighted = 0.0, total = 0.0;
  // Runs from the first onset to one frame past the last release, clamped to the audio. Bins 1 to
  // 1023 are used, skipping DC and Nyquist. Bin k lies at k·rate/2048 Hz.
  ForEachMonoSpectrum(audio, from, std::min(audio.left.size(), to + kFrame), kFrame, kHop, [&](auto bins) {
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
      const double power = std::norm(bins[k]);
      weighted += power * static_cast<double>(k) * rate / kFrame;
      total += power;
    }
  });
  // Silence gives 0.
  m.centroidHz = total > 0.0 ? weighted / total : 0.0;
  return m;
}

std::vector<std::vector<float>> Spectrogram(const Audio& audio, int& binsPerFrame)
{
  // At 48 kHz this is all 1024 bins; at 96 kHz, the 512 below 24 kHz.
  binsPerFrame = static_cast<int>(std::min<double>(kFrame / 2, 24000.0 * kFrame / audio.sampleRate));
  std::vector<std::vector<float>> frames;
  ForEachMonoSpectrum(audio, 0, audio.left.size(), kFrame, kHop, [&](auto bins) {
    std::vector<float> column(static_cast<std::size_t>(binsPerFrame));
    for (int k = 0; k < binsPerFrame; ++k)
      column[static_cast<std::size_t>(k)] = static_cast<float>(
          10.0 * std::log10(std::norm(bins[static_cast<std::size_t>(k)]) / (kFrame * kFrame) + 1e-20));
    frames.push_back(std::move(column));
  });
  return frames;
}

} // namespace cv9::factory
