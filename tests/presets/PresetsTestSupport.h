// Test helpers for the patch library: a sandbox that the temporary, settings and documents folders
// point into (with a fresh log), and small patch documents.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/platform/SandboxFolder.h"
#include "tests/platform/ScopedEnv.h"

namespace cv9::testing {

class PresetsSandbox {
public:
  PresetsSandbox();
  ~PresetsSandbox();

  const std::filesystem::path& Path() const { return mFolder.Path(); }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return mFolder / rel; }
  // The library root the platform layer names (documents + "Corvel-9"); not created here.
  std::filesystem::path Library() const;
  std::filesystem::path SettingsFolder() const { return mFolder / "config/Corvel-9"; }
  void WriteText(const std::filesystem::path& rel, const std::string& text) const { mFolder.WriteText(rel, text); }
  std::string ReadText(const std::filesystem::path& rel) const { return mFolder.ReadText(rel); }
  void Age(const std::filesystem::path& rel, int seconds) const { mFolder.Age(rel, seconds); }
  // The messages of the log so far (time stamps removed).
  std::vector<std::string> LogMessages() const;

private:
  SandboxFolder mFolder;
  ScopedEnv mEnv;
};

// A patch document with the given "params" members (and no tones).
nlohmann::json PatchWithParams(const nlohmann::json& params);
// The same with "meta" {"tags": tags}.
nlohmann::json TaggedPatch(const std::vector<std::string>& tags);
// A JSON text after 1 to 5 random edits (for bounded fuzz runs): characters of JSON's alphabet
// (and bytes that are not UTF-8) replaced, inserted or removed, or, when pieces are given, a part
// of one of them spliced in (duplicate members, deeper nesting).
std::string MutateJson(std::string text, std::mt19937& rng, const std::vector<std::string>& pieces = {});

// The text of a file as the product writes it.
std::string FileText(const nlohmann::json& document);

} // namespace cv9::testing
