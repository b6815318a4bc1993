// cv9-factory-report: renders every factory patch with the phrase of its category and writes, into
// OUT, a WAV and a spectrogram PNG per patch, measurements.json, report.md (the table and its
// summary) and index.html (each row with its picture and an audio player).
//   cv9-factory-report --out OUT [--from DIR] [--measure-only]
// Without --from the built-in factory table is rendered; with it, every .cvp file under DIR.
#include "presets/FactoryTable.h"
#include "tools/factory/FactoryAudition.h"
#include "tools/render/WavWriter.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace cv9::factory;

namespace {

struct Source {
  std::string path; // relative, '/'
  std::string text;
};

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

void WriteSpectrogramPng(const std::string& file, const Audio& audio)
{
  int bins = 0;
  const auto frames = Spectrogram(audio, bins);
  constexpr int kHeight = 256;
  const int width = std::max(1, static_cast<int>(frames.size()));
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * kHeight * 3, 0);
  for (int x = 0; x < static_cast<int>(frames.size()); ++x) {
    for (int y = 0; y < kHeight; ++y) {
      // Logarithmic frequency axis from 40 Hz to 12 kHz, high frequencies at the top.
      const double hz = 40.0 * std::pow(300.0, static_cast<double>(kHeight - 1 - y) / (kHeight - 1));
      const int bin = std::clamp(static_cast<int>(hz * 2048.0 / audio.sampleRate), 0, bins - 1);
      const double level =
          std::clamp((frames[static_cast<std::size_t>(x)][static_cast<std::size_t>(bin)] + 100.0) / 100.0, 0.0, 1.0);
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(255.0 * std::clamp(level * 1.8 - 0.4, 0.0, 1.0));
      p[1] = static_cast<unsigned char>(255.0 * std::clamp(level * 1.8 - 0.9, 0.0, 1.0));
      p[2] = static_cast<unsigned char>(255.0 * std::clamp(level * 2.5, 0.0, 1.0) * (1.0 - 0.6 * level));
    }
  }
  stbi_write_png(file.c_str(), width, kHeight, 3, rgb.data(), width * 3);
}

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
  fs::create_directories(out);
  json all = json::array();
  std::ostringstream table, html;
  table << "| Name | Category | Phrase | Peak dBFS | Loudness dBFS | Attack ms | Centroid Hz | Decay -40 dB ms |\n"
        << "|---|---|---|---|---|---|---|---|\n";
  html << "<!doctype html><meta charset=\"utf-8\"><title>Corvel-9 factory set</title>\n"
       << "<style>body{font-family:sans-serif;background:#222;color:#ddd}td{padding:4px 8px;vertical-align:middle}"
       << "img{height:96px}</style>\n<table>\n<tr><th>Name<th>Category<th>Peak<th>Loudness<th>Attack<th>Centroid"
       << "<th>Decay<th>Spectrogram<th>Audio</tr>\n";
  std::map<std::string, int> perCategory;
  std::vector<double> loudness, peaks;
  for (const Source& source : ReadSources(from)) {
    const json document = json::parse(source.text, nullptr, false);
    const Phrase phrase = MakePhrase(PhraseKindFor(source.path, document), false);
    const Audio audio = RenderPatch(document, phrase, {});
    const Measures m = Measure(audio, phrase);
    const std::string category = source.path.substr(0, source.path.find('/'));
    const std::string name =
        source.path.substr(source.path.rfind('/') + 1, source.path.size() - source.path.rfind('/') - 5);
    ++perCategory[category];
    loudness.push_back(m.rmsDb);
    peaks.push_back(m.peakDb);
    all.push_back({{"path", source.path},
                   {"category", category},
                   {"phrase", PhraseKindName(phrase.kind)},
                   {"finite", m.finite},
                   {"peakDb", m.peakDb},
                   {"rmsDb", m.rmsDb},
                   {"attackMs", m.attackMs},
                   {"centroidHz", m.centroidHz},
                   {"decay40Ms", m.decay40Ms},
                   {"onsets", m.onsets}});
    char row[512];
    std::snprintf(row, sizeof row, "| %s | %s | %s | %.1f | %.1f | %.0f | %.0f | %s |\n", name.c_str(),
                  category.c_str(), PhraseKindName(phrase.kind), m.peakDb, m.rmsDb, m.attackMs, m.centroidHz,
                  m.decay40Ms < 0 ? "-" : std::to_string(static_cast<int>(m.decay40Ms)).c_str());
    table << row;
    if (measureOnly)
      continue;
    const std::string stem = FileStem(source.path);
    std::vector<float> interleaved;
    interleaved.reserve(audio.left.size() * 2);
    for (std::size_t i = 0; i < audio.left.size(); ++i) {
      interleaved.push_back(static_cast<float>(audio.left[i]));
      interleaved.push_back(static_cast<float>(audio.right[i]));
    }
    std::string error;
    if (!cv9::render::writeWavFile((fs::path(out) / (stem + ".wav")).string(), interleaved,
                                   static_cast<int>(audio.sampleRate), error)) {
      std::fprintf(stderr, "cv9-factory-report: %s\n", error.c_str());
      return 1;
    }
    WriteSpectrogramPng((fs::path(out) / (stem + ".png")).string(), audio);
    char cells[256];
    std::snprintf(cells, sizeof cells, "<td>%.1f<td>%.1f<td>%.0f<td>%.0f<td>%.0f", m.peakDb, m.rmsDb, m.attackMs,
                  m.centroidHz, m.decay40Ms);
    html << "<tr><td>" << HtmlEscape(name) << "<td>" << HtmlEscape(category) << cells << "<td><img src=\"" << stem
         << ".png\"><td><audio controls preload=\"none\" src=\"" << stem << ".wav\"></audio></tr>\n";
  }
  html << "</table>\n";
  std::ofstream(fs::path(out) / "measurements.json") << all.dump(2) << "\n";
  std::ostringstream summary;
  summary << "## Summary\n\n| Category | Patches |\n|---|---|\n";
  for (const auto& [category, count] : perCategory)
    summary << "| " << category << " | " << count << " |\n";
  const double median = Median(loudness);
  double spread = 0.0;
  for (double l : loudness)
    spread = std::max(spread, std::abs(l - median));
  char line[256];
  std::snprintf(
      line, sizeof line,
      "\nPatches: %zu. Loudness median %.1f dBFS, largest distance from it %.1f dB. Peaks %.1f to %.1f dBFS.\n",
      loudness.size(), median, spread, peaks.empty() ? 0.0 : *std::min_element(peaks.begin(), peaks.end()),
      peaks.empty() ? 0.0 : *std::max_element(peaks.begin(), peaks.end()));
  summary << line;
  std::ofstream(fs::path(out) / "report.md") << "# Factory set report\n\n"
                                             << summary.str() << "\n## Patches\n\n"
                                             << table.str();
  if (!measureOnly)
    std::ofstream(fs::path(out) / "index.html") << html.str();
  std::fputs(summary.str().c_str(), stdout);
  return 0;
}
