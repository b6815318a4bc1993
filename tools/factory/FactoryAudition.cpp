// Phrases, rendering through the plug-in class, and the measurements of a factory patch.
#include "tools/factory/FactoryAudition.h"

#include "dsp/Fft.h"
#include "presets/ParamKeyTables.h"
#include "presets/PatchDocument.h"
#include "tools/render/PluginRenderer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>

namespace cv9::factory {
namespace {

using nlohmann::json;

constexpr double kLeadIn = 0.25; // seconds before the first note: the load's duck has ended

double ToDb(double x) { return x > 1e-15 ? 20.0 * std::log10(x) : -300.0; }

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

constexpr std::size_t kFrame = 2048;
constexpr std::size_t kHop = 512;

// Power spectra of the mono mix (Hann window), one per hop, over [from, to) samples.
template <class Visit>
void ForEachSpectrum(const Audio& audio, std::size_t from, std::size_t to, Visit visit)
{
  std::vector<std::complex<double>> buffer(kFrame);
  for (std::size_t start = from; start + kFrame <= to; start += kHop) {
    for (std::size_t i = 0; i < kFrame; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kFrame);
      buffer[i] = w * 0.5 * (audio.left[start + i] + audio.right[start + i]);
    }
    dsp::fft(buffer);
    visit(buffer);
  }
}

// Largest absolute sample of either channel per window of `window` samples.
std::vector<double> WindowPeaks(const Audio& audio, std::size_t window)
{
  std::vector<double> out((audio.left.size() + window - 1) / window, 0.0);
  for (std::size_t i = 0; i < audio.left.size(); ++i)
    out[i / window] = std::max({out[i / window], std::abs(audio.left[i]), std::abs(audio.right[i])});
  return out;
}

} // namespace

PhraseKind PhraseKindFor(std::string_view relativePath, const json& document)
{
  if (HasSeqArpTag(document))
    return PhraseKind::kHeldChord;
  const std::string_view folder = relativePath.substr(0, relativePath.find('/'));
  if (folder == "Bass")
    return PhraseKind::kBassLine;
  if (folder == "Lead" || folder == "Woodwinds")
    return PhraseKind::kMelody;
  if (folder == "SE & Percussions" || folder == "Mallet & Bell")
    return PhraseKind::kHits;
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
  case PhraseKind::kHeldChord:
    return "held chord";
  }
  return "";
}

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
  case PhraseKind::kChords:
    AddChord(p, kLeadIn, brief ? 1.5 : 1.9, {48, 55, 60, 64}, 90);
    if (!brief)
      AddChord(p, kLeadIn + 2.0, 1.9, {53, 57, 60, 65}, 90);
    tail = brief ? 1.0 : 3.0;
    break;
  case PhraseKind::kMelody: {
    const int line[] = {60, 62, 64, 67, 64, 62, 60};
    const int count = brief ? 3 : 7;
    for (int i = 0; i < count; ++i)
      p.notes.push_back({kLeadIn + 0.5 * i, i == count - 1 ? 1.0 : 0.48, line[i], 100});
    tail = brief ? 1.0 : 1.5;
    break;
  }
  case PhraseKind::kHits: {
    const int hits[] = {60, 48, 72};
    const int count = brief ? 1 : 3;
    for (int i = 0; i < count; ++i)
      p.notes.push_back({kLeadIn + 3.0 * i, 1.0, hits[i], 110});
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

// The sound of a document as the parameter values its keys name (numbers clamped to 0..1, as a load
// reads them). A factory file is a complete document written by the product, so these are the
// values loadPatch leaves.
std::vector<std::pair<int, double>> DocumentSoundValues(const json& document)
{
  std::vector<std::pair<int, double>> values;
  const auto read = [&values](const json& params, std::span<const ParamKeyEntry> rows, int offset) {
    for (const ParamKeyEntry& row : rows)
      if (const auto v = DocumentValue(params, row.key))
        values.emplace_back(row.paramIdx + offset, *v);
  };
  const json& patch = ObjectMember(document, "patch");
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
    render::addNote(performance, n.start, n.note, n.velocity / 127.0, n.length);
  return mSession.render(performance, phrase.seconds, settings.rate, settings.oversampling);
}

Audio RenderPatch(const json& document, const Phrase& phrase, const RenderSettings& settings)
{
  return PatchRenderer(document).Render(phrase, settings);
}

Measures Measure(const Audio& audio, const Phrase& phrase)
{
  Measures m;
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
  // Loudness: the RMS of the 50 ms blocks within 20 dB of the loudest block, so that the silence
  // between hits and a release's tail do not count.
  const std::size_t block = static_cast<std::size_t>(rate * 0.05);
  std::vector<double> blocks;
  for (std::size_t start = 0; start + block <= audio.left.size(); start += block) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + block; ++i)
      sum += audio.left[i] * audio.left[i] + audio.right[i] * audio.right[i];
    blocks.push_back(sum / (2.0 * static_cast<double>(block)));
  }
  const double loudest = blocks.empty() ? 0.0 : *std::max_element(blocks.begin(), blocks.end());
  double gated = 0.0;
  int counted = 0;
  for (double b : blocks) {
    if (b >= loudest * 0.01) {
      gated += b;
      ++counted;
    }
  }
  m.rmsDb = counted > 0 && gated > 0.0 ? 10.0 * std::log10(gated / counted) : -300.0;

  // Attack and decay of the first note (or chord): its own peak, until the next note starts.
  double nextStart = phrase.seconds;
  for (const PhraseNote& n : phrase.notes)
    if (n.start > first + 1e-9)
      nextStart = std::min(nextStart, n.start);
  const std::size_t ms = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 1000.0));
  const std::vector<double> peaks1 = WindowPeaks(audio, ms);
  const std::size_t w0 = from / ms;
  const std::size_t w1 = std::min(peaks1.size(), sampleAt(nextStart) / ms);
  std::size_t peakWindow = w0;
  for (std::size_t w = w0; w < w1; ++w)
    if (peaks1[w] > peaks1[peakWindow])
      peakWindow = w;
  const double localPeak = w1 > w0 ? peaks1[peakWindow] : 0.0;
  for (std::size_t w = w0; w < w1; ++w) {
    if (peaks1[w] >= localPeak * std::pow(10.0, -3.0 / 20.0)) {
      m.attackMs = static_cast<double>(w - w0);
      break;
    }
  }
  std::size_t lastAbove = peakWindow;
  for (std::size_t w = peakWindow; w < w1; ++w)
    if (peaks1[w] >= localPeak * 0.01)
      lastAbove = w;
  m.decay40Ms = lastAbove + 10 < w1 ? static_cast<double>(lastAbove - peakWindow) : -1.0;

  // Onsets: the RMS of 20 ms windows every 5 ms; an onset is a window at least 6 dB above the
  // quietest of the eight before it (40 ms), at most one per 50 ms.
  const std::size_t hop = 5 * ms;
  const std::size_t span = 20 * ms;
  std::vector<double> envelope;
  for (std::size_t end = span; end <= audio.left.size(); end += hop) {
    double sum = 0.0;
    for (std::size_t i = end - span; i < end; ++i)
      sum += audio.left[i] * audio.left[i] + audio.right[i] * audio.right[i];
    envelope.push_back(std::sqrt(sum / (2.0 * static_cast<double>(span))));
  }
  const double envelopePeak = envelope.empty() ? 0.0 : *std::max_element(envelope.begin(), envelope.end());
  int since = 100;
  for (std::size_t k = std::max<std::size_t>(8, from / hop); k < std::min(envelope.size(), to / hop); ++k, ++since) {
    const double before = *std::min_element(envelope.begin() + static_cast<std::ptrdiff_t>(k - 8),
                                            envelope.begin() + static_cast<std::ptrdiff_t>(k));
    if (envelope[k] > envelopePeak * 0.01 && envelope[k] >= 2.0 * std::max(before, 1e-12) && since >= 10) {
      ++m.onsets;
      since = 0;
    }
  }

  double weighted = 0.0, total = 0.0;
  ForEachSpectrum(audio, from, std::min(audio.left.size(), to + kFrame), [&](const auto& bins) {
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
      const double power = std::norm(bins[k]);
      weighted += power * static_cast<double>(k) * rate / kFrame;
      total += power;
    }
  });
  m.centroidHz = total > 0.0 ? weighted / total : 0.0;
  return m;
}

std::vector<std::vector<float>> Spectrogram(const Audio& audio, int& binsPerFrame)
{
  binsPerFrame = static_cast<int>(std::min<double>(kFrame / 2, 12000.0 * kFrame / audio.sampleRate));
  std::vector<std::vector<float>> frames;
  ForEachSpectrum(audio, 0, audio.left.size(), [&](const auto& bins) {
    std::vector<float> column(static_cast<std::size_t>(binsPerFrame));
    for (int k = 0; k < binsPerFrame; ++k)
      column[static_cast<std::size_t>(k)] = static_cast<float>(
          10.0 * std::log10(std::norm(bins[static_cast<std::size_t>(k)]) / (kFrame * kFrame) + 1e-20));
    frames.push_back(std::move(column));
  });
  return frames;
}

} // namespace cv9::factory
