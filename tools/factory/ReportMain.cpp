// cv9-factory-report: renders every factory patch at 1x and 4x oversampling with the phrase of its
// category (made to reach every layer), its chord, a note per octave and the note all patches are
// compared by, and writes into OUT a WAV and a spectrogram PNG (to 24 kHz) per render of the phrase
// and of the chord, measurements.json, report.md (the table, the closest pairs and the summary) and
// index.html (each row with its pictures and audio players).
//   cv9-factory-report --out OUT [--from DIR] [--measure-only]
// Without --from the built-in factory table is rendered; with it, every .cvp file under DIR.
// --measure-only writes measurements.json and report.md only, with what the levelling reads (the
// phrase and the factory-set test's brief phrase at 1x, the chord at 1x and 4x).
#include "presets/FactoryTable.h"
#include "tools/factory/FactoryAudition.h"
#include "tools/render/WavWriter.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace cv9::factory;

namespace {

// One patch to render: its path relative to the factory table or the --from directory, with '/'
// separators, and the file's whole text.
struct Source {
  std::string path; // relative, '/'
  std::string text;
};

// Gathers the patches. When `from` is empty it takes the built-in table's .cvp rows in table
// order. Otherwise it takes every regular .cvp file found recursively under `from`, read in binary
// and sorted by relative path, so runs list the patches in the same order whatever order the
// filesystem returns.
std::vector<Source> ReadSources(const std::string& from)
{
  std::vector<Source> out;
  if (from.empty()) {
    for (const auto& row : cv9::kFactoryPresets)
      if (row.relativePath.ends_with(".cvp"))
        out.push_back({std::string(row.relativePath), std::string(row.text)});
    return out;
  }
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cvp")
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // generic_string gives '/' separators on every platform, which the category and name slicing
    // in main relies on.
    out.push_back({fs::relative(entry.path(), from).generic_string(), text.str()});
  }
  std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
  return out;
}

std::string FileStem(const std::string& path)
{
  std::string s = path.substr(0, path.size() - 4);
  std::replace(s.begin(), s.end(), '/', '_');
  std::replace(s.begin(), s.end(), ' ', '_');
  std::replace(s.begin(), s.end(), '&', '+');
  return s;
}

// Draws a spectrogram as a 256-pixel-high RGB image with one column per frame of Spectrogram,
// which also reports how many bins each frame holds. An empty spectrogram still gives a
// one-pixel-wide black image, because width is at least 1.
void WriteSpectrogramPng(const std::string& file, const Audio& audio)
{
  int bins = 0;
  const auto frames = Spectrogram(audio, bins);
  constexpr int kHeight = 256;
  const int width = std::max(1, static_cast<int>(frames.size()));
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * kHeight * 3, 0);
  for (int x = 0; x < static_cast<int>(frames.size()); ++x) {
    for (int y = 0; y < kHeight; ++y) {
      // Logarithmic frequency axis from 40 Hz to 24 kHz, high frequencies at the top.
      const double hz = 40.0 * std::pow(600.0, static_cast<double>(kHeight - 1 - y) / (kHeight - 1));
      // Converts Hz to a bin index of a 2048-point frame: at 48 kHz, 40 Hz maps to bin 1 and 24
      // kHz to 1024, clamped into the bins Spectrogram returned.
      const int bin = std::clamp(static_cast<int>(hz * 2048.0 / audio.sampleRate), 0, bins - 1);
      // Maps -100 dB and below to 0 and 0 dB and above to 1, linearly in between.
      const double level =
          std::clamp((frames[static_cast<std::size_t>(x)][static_cast<std::size_t>(bin)] + 100.0) / 100.0, 0.0, 1.0);
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // A colour ramp in which blue rises first, red from level 0.22 and green from 0.5, so quiet
      // cells look blue and the loudest pale yellow; at level 0.5 the pixel is (127, 0, 178).
      p[0] = static_cast<unsigned char>(255.0 * std::clamp(level * 1.8 - 0.4, 0.0, 1.0));
      p[1] = static_cast<unsigned char>(255.0 * std::clamp(level * 1.8 - 0.9, 0.0, 1.0));
      p[2] = static_cast<unsigned char>(255.0 * std::clamp(level * 2.5, 0.0, 1.0) * (1.0 - 0.6 * level));
    }
  }
  // The row stride is width × 3 bytes, matching the tightly packed buffer.
  stbi_write_png(file.c_str(), width, kHeight, 3, rgb.data(), width * 3);
}

// Escapes the characters that would end an HTML text run or a double-quoted attribute; it is
// applied to names and categories, while stems have no '&' left after FileStem.
std::string HtmlEscape(const std::string& s)
{
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Interleaves the channels into float frames L, R, L, R for writeWavFile. On failure it prints the
// writer's error and returns false, so main can stop with status 1.
bool WriteWav(const std::string& file, const Audio& audio)
{
  std::vector<float> interleaved;
  interleaved.reserve(audio.left.size() * 2);
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    interleaved.push_back(static_cast<float>(audio.left[i]));
    interleaved.push_back(static_cast<float>(audio.right[i]));
  }
  std::string error;
  if (!cv9::render::writeWavFile(file, interleaved, static_cast<int>(audio.sampleRate), error)) {
    std::fprintf(stderr, "cv9-factory-report: %s\n", error.c_str());
    return false;
  }
  return true;
}

// NaN, infinities and the -300 floor the measures return for silence (anything at or below -299)
// all print as "-".
std::string Fixed(double v, int decimals)
{
  if (!std::isfinite(v) || v <= -299.0)
    return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Cents that may lie far below the note (a partial octaves under it); "-" when nothing was read.
std::string Interval(double cents) { return std::isfinite(cents) ? std::to_string(std::lround(cents)) : "-"; }

// Everything the report keeps about one patch. With --measure-only the cents and strongest vectors
// and the pitch stay empty, and the table prints "-" for them.
struct Row {
  std::string path, name, category, stem;
  PhraseKind kind = PhraseKind::kChords;
  Measures m1, m4, brief;                     // brief: the factory-set test's phrase, measured for the levelling
  std::optional<double> chordPeakDb;          // the higher of 1x and 4x
  double highBandDb = 0.0;                    // 4x minus 1x, share above 15 kHz
  std::string pitch;                          // the partial the design tunes the patch by
  std::vector<double> cents1, cents4;         // its pitch centre at each octave's C, at 1x and 4x
  std::vector<double> strongest1, strongest4; // the strongest partial's interval from each C, cents
  double peakHz1 = 0.0, peakHz4 = 0.0;        // the highest spectral peak of the phrase's loud frames
  Fingerprint print;
  std::string nearest;
  // Starts at 1e9 so the first pair replaces it; with a single patch it stays 1e9 and nearest
  // stays empty.
  double nearestDb = 0.0;
};

// Takes its copy by value, so sorting leaves the caller's order alone. It returns the upper middle
// for even counts ({1, 2, 3, 4} gives 3) and 0 for an empty vector.
double Median(std::vector<double> v)
{
  if (v.empty())
    return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
  std::string out, from;
  bool measureOnly = false;
  // An unknown argument, or --out or --from without a value, prints the usage and exits with 2.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc)
      out = argv[++i];
    else if (a == "--from" && i + 1 < argc)
      from = argv[++i];
    else if (a == "--measure-only")
      measureOnly = true;
    else {
      std::fprintf(stderr, "usage: cv9-factory-report --out OUT [--from DIR] [--measure-only]\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: cv9-factory-report --out OUT [--from DIR] [--measure-only]\n");
    return 2;
  }
  // create_directories also succeeds when OUT already exists, so a rerun overwrites files in
  // place.
  fs::create_directories(out);
  const RenderSettings x1{48000.0, 1}, x4{48000.0, 4};
  std::vector<Row> rows;
  // Patches are rendered one at a time, and only the Row outlives each iteration; the audio
  // buffers are locals.
  for (const Source& source : ReadSources(from)) {
    const json document = json::parse(source.text, nullptr, false);
    Row r;
    r.path = source.path;
    // The category is the first path component and the name is the last one without its extension:
    // "Bass/Deep Sub.cvp" gives "Bass" and "Deep Sub". A path with no '/' gives the whole path as
    // its category.
    r.category = source.path.substr(0, source.path.find('/'));
    r.name = source.path.substr(source.path.rfind('/') + 1, source.path.size() - source.path.rfind('/') - 5);
    r.stem = FileStem(source.path);
    PatchRenderer renderer(document);
    // false asks for the full phrase; the brief one (true) is rendered only with --measure-only,
    // for the levelling.
    const Phrase phrase = PatchPhrase(source.path, document, false);
    r.kind = phrase.kind;
    const Audio a1 = renderer.Render(phrase, x1);
    r.m1 = Measure(a1, phrase);
    if (measureOnly) {
      const Phrase brief = PatchPhrase(source.path, document, true);
      r.brief = Measure(renderer.Render(brief, x1), brief);
    }
    if (HasChordProbe(source.path, document)) {
      const Phrase chord = ChordProbe(source.path, document, false);
      const Audio c1 = renderer.Render(chord, x1), c4 = renderer.Render(chord, x4);
      // Keeps the higher of the two renders' peaks, so a peak that only one rate reaches is still
      // counted.
      r.chordPeakDb = std::max(Measure(c1, chord).peakDb, Measure(c4, chord).peakDb);
      // A WAV that cannot be written stops the run with status 1; files already written stay in
      // OUT, and no report is written.
      if (!measureOnly && (!WriteWav((fs::path(out) / (r.stem + "_chord.wav")).string(), c1) ||
                           !WriteWav((fs::path(out) / (r.stem + "_chord_4x.wav")).string(), c4)))
        return 1;
    }
    if (!measureOnly) {
      const Audio a4 = renderer.Render(phrase, x4);
      r.m4 = Measure(a4, phrase);
      // Both shares are in dB of their own render's energy, so the difference shows what
      // oversampling changes up there: -40 at 4x and -30 at 1x give -10.
      r.highBandDb = HighBandShareDb(a4) - HighBandShareDb(a1);
      // Fills peakHz1 and peakHz4 through pointers, each 0 when no frame comes within kLoudFrameDb
      // of the loudest.
      for (auto [audio, hz] : {std::pair{&a1, &r.peakHz1}, std::pair{&a4, &r.peakHz4}}) {
        const std::vector<double> peaks = LoudFramePeaksHz(*audio, kLoudFrameDb);
        *hz = peaks.empty() ? 0.0 : *std::max_element(peaks.begin(), peaks.end());
      }
      const DesignPitch pitch = DesignPitchOf(source.path);
      r.pitch = pitch.pitched ? pitch.name : "unpitched";
      // Tuning notes are rendered with glide removed. The unaltered document has to be loaded
      // again before the comparison note, so that the fingerprint comes from the patch as written.
      renderer.Load(WithoutGlide(document));
      // Each tuning note pushes one value into each of the four vectors, so all four end up the
      // length of kTuningNotes and the table loop can index them in step.
      for (int note : kTuningNotes) {
        const double hz = TunedPartialHz(pitch, KeyLayoutOf(document), note);
        const Phrase tuning = TuningNote(note);
        for (auto [settings, cents, strongest] :
             {std::tuple{x1, &r.cents1, &r.strongest1}, std::tuple{x4, &r.cents4, &r.strongest4}}) {
          const Audio audio = renderer.Render(tuning, settings);
          // Stores NaN when the target frequency is not positive, instead of skipping, which keeps
          // the vectors aligned.
          cents->push_back(hz > 0.0 ? PitchCentreCents(audio, hz, kTuningReadFrom, kTuningReadTo)
                                    : std::numeric_limits<double>::quiet_NaN());
          strongest->push_back(hz > 0.0 ? StrongestPartialTune(audio, note).intervalCents
                                        : std::numeric_limits<double>::quiet_NaN());
        }
      }
      renderer.Load(document);
      // Fingerprints are made at 1x only, from the same comparison note for every patch, so
      // distances compare like with like.
      r.print = MakeFingerprint(renderer.Render(ComparisonNote(document), x1));
      if (!WriteWav((fs::path(out) / (r.stem + ".wav")).string(), a1) ||
          !WriteWav((fs::path(out) / (r.stem + "_4x.wav")).string(), a4))
        return 1;
      // The pictures are named from the stem exactly as the WAVs are, which lets the HTML find
      // both by stem and suffix.
      WriteSpectrogramPng((fs::path(out) / (r.stem + ".png")).string(), a1);
      WriteSpectrogramPng((fs::path(out) / (r.stem + "_4x.png")).string(), a4);
    }
    rows.push_back(std::move(r));
  }

  // Distances between every two patches; the pairs closer than a third of the median are listed.
  std::vector<double> distances;
  std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
  // With --measure-only no fingerprints exist, so distances stay empty, medianDistance is 0 and no
  // pairs are listed.
  if (!measureOnly) {
    for (Row& r : rows)
      r.nearestDb = 1e9;
    // Each unordered pair is measured once (j > i) and updates the nearest patch of both rows; n
    // patches give n(n-1)/2 pairs, so 120 patches give 7140.
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = i + 1; j < rows.size(); ++j) {
        const double d = FingerprintDistance(rows[i].print, rows[j].print);
        distances.push_back(d);
        pairs.emplace_back(d, i, j);
        for (auto [a, b] : {std::pair{i, j}, std::pair{j, i}})
          if (d < rows[a].nearestDb) {
            rows[a].nearestDb = d;
            rows[a].nearest = rows[b].name;
          }
      }
  }
  const double medianDistance = Median(distances);

  json all = json::array();
  std::ostringstream table, html;
  table << "| Name | Category | Phrase | Peak dBFS | True peak dBTP | LUFS | Chord peak dBFS | Correlation | "
           "Mono loss dB | >15 kHz 4x-1x dB | Gap dB | Pitch | Cents C2 C3 C4 C5 C6 (1x / 4x) | Strongest partial, "
           "cents over C2 C3 C4 C5 C6 (1x / 4x) | Spectral peak Hz (1x / 4x) | Nearest (dB) |\n"
        << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  html << "<!doctype html><meta charset=\"utf-8\"><title>Corvel-9 factory set</title>\n"
       << "<style>body{font-family:sans-serif;background:#222;color:#ddd}td{padding:4px 8px;vertical-align:middle}"
       << "img{height:96px}</style>\n<table>\n<tr><th>Name<th>Category<th>Peak<th>LUFS<th>Chord peak<th>Correlation"
       << "<th>1x<th>4x</tr>\n";
  std::map<std::string, int> perCategory;
  std::vector<double> loudness, peaks;
  for (const Row& r : rows) {
    ++perCategory[r.category];
    loudness.push_back(r.m1.lufs);
    peaks.push_back(r.m1.peakDb);
    // The 1x phrase measures are the main figures; finite holds only when both the 1x and the 4x
    // measures say so.
    json entry = {{"path", r.path},
                  {"category", r.category},
                  {"phrase", PhraseKindName(r.kind)},
                  {"finite", r.m1.finite && r.m4.finite},
                  {"peakDb", r.m1.peakDb},
                  {"truePeakDb", r.m1.truePeakDb},
                  {"lufs", r.m1.lufs},
                  {"correlation", r.m1.correlation},
                  {"monoLossDb", r.m1.monoLossDb},
                  {"gapDb", r.m1.gapDb},
                  {"attackMs", r.m1.attackMs},
                  {"centroidHz", r.m1.centroidHz},
                  {"decay40Ms", r.m1.decay40Ms},
                  {"onsets", r.m1.onsets}};
    if (r.chordPeakDb)
      entry["chordPeakDb"] = *r.chordPeakDb;
    if (measureOnly) {
      entry["briefPeakDb"] = r.brief.peakDb;
      entry["briefLufs"] = r.brief.lufs;
    }
    std::string cents, strongest;
    if (!measureOnly) {
      entry["peak4xDb"] = r.m4.peakDb;
      entry["lufs4x"] = r.m4.lufs;
      entry["highBand4xMinus1xDb"] = r.highBandDb;
      entry["nearest"] = r.nearest;
      entry["nearestDb"] = r.nearestDb;
      json c1 = json::array(), c4 = json::array(), s1 = json::array(), s4 = json::array();
      // JSON cannot hold NaN or infinity, so unread values are written as null.
      const auto number = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
      for (std::size_t k = 0; k < r.cents1.size(); ++k) {
        c1.push_back(number(r.cents1[k]));
        c4.push_back(number(r.cents4[k]));
        s1.push_back(number(r.strongest1[k]));
        s4.push_back(number(r.strongest4[k]));
        // Builds one 1x/4x pair per octave, separated by spaces; unread values show as "-" through
        // Fixed and Interval.
        cents += (k ? " " : "") + Fixed(r.cents1[k], 0) + "/" + Fixed(r.cents4[k], 0);
        strongest += (k ? " " : "") + Interval(r.strongest1[k]) + "/" + Interval(r.strongest4[k]);
      }
      entry["strongestPartialCents1x"] = s1;
      entry["strongestPartialCents4x"] = s4;
      entry["loudPeakHz1x"] = r.peakHz1;
      entry["loudPeakHz4x"] = r.peakHz4;
      entry["pitch"] = r.pitch;
      entry["centsPerOctave1x"] = c1;
      entry["centsPerOctave4x"] = c4;
    }
    all.push_back(entry);
    // The columns follow the header's order, and those only a full run measures print "-" with
    // --measure-only.
    table << "| " << r.name << " | " << r.category << " | " << PhraseKindName(r.kind) << " | " << Fixed(r.m1.peakDb, 1)
          << " | " << Fixed(r.m1.truePeakDb, 1) << " | " << Fixed(r.m1.lufs, 1) << " | "
          << (r.chordPeakDb ? Fixed(*r.chordPeakDb, 1) : "-") << " | " << Fixed(r.m1.correlation, 2) << " | "
          << Fixed(r.m1.monoLossDb, 1) << " | " << (measureOnly ? "-" : Fixed(r.highBandDb, 1)) << " | "
          << Fixed(r.m1.gapDb, 1) << " | " << (r.pitch.empty() ? "-" : r.pitch) << " | "
          << (cents.empty() ? "-" : cents) << " | " << (strongest.empty() ? "-" : strongest) << " | "
          << (measureOnly ? "-" : Fixed(r.peakHz1, 0) + " / " + Fixed(r.peakHz4, 0)) << " | "
          << (measureOnly ? "-" : r.nearest + " (" + Fixed(r.nearestDb, 1) + ")") << " |\n";
    if (measureOnly)
      continue;
    html << "<tr><td>" << HtmlEscape(r.name) << "<td>" << HtmlEscape(r.category) << "<td>" << Fixed(r.m1.peakDb, 1)
         << "<td>" << Fixed(r.m1.lufs, 1) << "<td>" << (r.chordPeakDb ? Fixed(*r.chordPeakDb, 1) : "-") << "<td>"
         << Fixed(r.m1.correlation, 2);
    // Adds two cells, the 1x and 4x picture with its player, from the stem plus "" or "_4x";
    // preload none keeps the page from fetching every WAV when it opens.
    for (const char* suffix : {"", "_4x"})
      html << "<td><img src=\"" << r.stem << suffix << ".png\"><br><audio controls preload=\"none\" src=\"" << r.stem
           << suffix << ".wav\"></audio>";
    // The chord player cell is added only for patches that have a chord probe.
    if (r.chordPeakDb)
      html << "<td>chord<br><audio controls preload=\"none\" src=\"" << r.stem << "_chord.wav\"></audio>";
    html << "</tr>\n";
  }
  html << "</table>\n";
  // Each output file goes through a temporary stream that is flushed and closed at the end of its
  // statement.
  std::ofstream(fs::path(out) / "measurements.json") << all.dump(2) << "\n";
  std::ostringstream summary;
  summary << "## Summary\n\n| Category | Patches |\n|---|---|\n";
  for (const auto& [category, count] : perCategory)
    summary << "| " << category << " | " << count << " |\n";
  // The spread is the largest distance of any patch's loudness from the median: -18, -16 and -14
  // LUFS give a median of -16 and a spread of 2.
  const double median = Median(loudness);
  double spread = 0.0;
  for (double l : loudness)
    spread = std::max(spread, std::abs(l - median));
  char line[320];
  // peaks is empty only when there are no patches, and then both bounds print 0.0.
  std::snprintf(line, sizeof line,
                "\nPatches: %zu. Loudness median %.1f LUFS, largest distance from it %.1f LU. Peaks %.1f to %.1f "
                "dBFS. Median distance between two patches %.1f dB.\n",
                loudness.size(), median, spread, peaks.empty() ? 0.0 : *std::min_element(peaks.begin(), peaks.end()),
                peaks.empty() ? 0.0 : *std::max_element(peaks.begin(), peaks.end()), medianDistance);
  summary << line;
  // Tuples sort by distance first, then by row index, so ties keep a fixed order.
  std::sort(pairs.begin(), pairs.end());
  std::ostringstream closest;
  // Every pair closer than a third of the median (which the factory-set test fails), and at least the
  // ten closest.
  std::size_t listed = std::min<std::size_t>(10, pairs.size());
  // Starts with the ten closest, or all pairs when there are fewer, and extends while the next
  // pair lies under a third of the median: with a 12 dB median, every pair under 4 dB is listed
  // even past ten.
  while (listed < pairs.size() && std::get<0>(pairs[listed]) < medianDistance / 3.0)
    ++listed;
  closest << "\n## Closest pairs\n\nThe pairs closer than a third of the median, or the ten closest, by the distance "
             "of their fingerprints (C3 soft, then C4 hard, each held 1.2 s; log-frequency spectrogram, dB); a third "
             "of the median, the closest the set allows, is "
          << Fixed(medianDistance / 3.0, 1) << " dB.\n\n| Patch | Patch | dB |\n|---|---|---|\n";
  for (std::size_t k = 0; k < listed; ++k) {
    const auto& [d, i, j] = pairs[k];
    closest << "| " << rows[i].path << " | " << rows[j].path << " | " << Fixed(d, 1) << " |\n";
  }
  // report.md puts the summary and the closest pairs before the full table.
  std::ofstream(fs::path(out) / "report.md") << "# Factory set report\n\n"
                                             << summary.str() << closest.str() << "\n## Patches\n\n"
                                             << table.str();
  if (!measureOnly)
    std::ofstream(fs::path(out) / "index.html") << html.str();
  // The summary is also printed to stdout.
  std::fputs(summary.str().c_str(), stdout);
  return 0;
}
