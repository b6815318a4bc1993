/*
 * Builds the shared fixtures for the preset tests. PresetsSandbox points the temporary, home,
 * settings and documents folders into a throwaway folder through ScopedEnv and resets the logger
 * on entry and exit, so the log file starts fresh in the sandbox's tmp folder and LogMessages can
 * read back only this test's messages. PatchWithParams and TaggedPatch build the smallest patch
 * documents the tests need, MutateJson applies random edits for fuzz runs, and FileText formats
 * documents with the product's own writer.
 */
#include "tests/presets/PresetsTestSupport.h"

#include "io/AtomicFile.h"
#include "io/Logger.h"
#include "tests/io/LogLine.h"

#include <fstream>
#include <sstream>

namespace cv9::testing {
namespace fs = std::filesystem;

PresetsSandbox::PresetsSandbox()
{
  // The logger is reset before the environment changes, so the next log goes to the sandbox's
  // temporary folder.
  cv9::test::ResetLogger();
  // All temporary-folder variables and the documents variable are cleared first, so only the
  // values set below can decide where files go.
  for (const char* name : {"TEMP", "TMP", "TMPDIR", "XDG_DOCUMENTS_DIR"})
    mEnv.Unset(name);
  for (const char* folder : {"tmp", "home", "config", "documents"})
    fs::create_directories(mFolder / folder);
  mEnv.Set("TEMP", (mFolder / "tmp").string());
  mEnv.Set("HOME", (mFolder / "home").string());
  mEnv.Set("XDG_CONFIG_HOME", (mFolder / "config").string());
  mEnv.Set("XDG_DOCUMENTS_DIR", (mFolder / "documents").string());
}

PresetsSandbox::~PresetsSandbox() { cv9::test::ResetLogger(); }

fs::path PresetsSandbox::Library() const { return mFolder / "documents/Corvel-9"; }

// A line that cannot be parsed is kept with a "malformed: " prefix instead of being dropped.
std::vector<std::string> PresetsSandbox::LogMessages() const
{
  std::vector<std::string> messages;
  std::istringstream in(mFolder.ReadText("tmp/corvel9.log"));
  for (std::string line; std::getline(in, line);)
    messages.push_back(LogLineMessage(line).value_or("malformed: " + line));
  return messages;
}

nlohmann::json PatchWithParams(const nlohmann::json& params)
{
  return {{"format", "com.corvel9.patch"}, {"formatVersion", 1}, {"kind", "patch"}, {"patch", {{"params", params}}}};
}

nlohmann::json TaggedPatch(const std::vector<std::string>& tags)
{
  nlohmann::json document = PatchWithParams({{"patch.keyMode", 0.0}});
  document["meta"] = {{"tags", tags}};
  return document;
}

std::string MutateJson(std::string text, std::mt19937& rng, const std::vector<std::string>& pieces)
{
  static const std::string alphabet = "{}[]\",:0123456789.eE+-truefalsnul \\u/\xC3\xA9\xFF\xEF\xBB\xBF\t\n";
  // Gives 1 to 5 edits.
  const int edits = 1 + static_cast<int>(rng() % 5);
  for (int e = 0; e < edits; ++e) {
    // An empty text can only be inserted into, at position 0; the replace and erase branches check
    // for this.
    const std::size_t at = text.empty() ? 0 : rng() % text.size();
    // Without pieces only the three character edits can be drawn, so pieces[] is never indexed
    // when it is empty.
    switch (rng() % (pieces.empty() ? 3 : 4)) {
    case 0:
      if (!text.empty())
        text[at] = alphabet[rng() % alphabet.size()];
      break;
    case 1:
      // Removes 1 to 4 characters; std::string::erase stops at the end, so a run past it only
      // shortens the text.
      if (!text.empty())
        text.erase(at, 1 + rng() % 4);
      break;
    case 2:
      text.insert(at, 1, alphabet[rng() % alphabet.size()]);
      break;
    default: {
      const std::string& piece = pieces[rng() % pieces.size()];
      if (!piece.empty())
        text.insert(at, piece.substr(rng() % piece.size(), 1 + rng() % 40));
      break;
    }
    }
  }
  return text;
}

// Uses the same pretty writer as the product, so expected file texts match byte for byte.
std::string FileText(const nlohmann::json& document) { return DumpJsonPretty(document); }

} // namespace cv9::testing
