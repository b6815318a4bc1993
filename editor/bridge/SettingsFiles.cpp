// Settings file paths, the default page language and the window-state rules.
#include "editor/bridge/SettingsFiles.h"

#include <algorithm>
#include <cstdint>

#include "platform/Environment.h"
#include "platform/Folders.h"

namespace cv9 {

namespace {

// An integer member clamped to lo..hi; nothing when missing or not an integer.
std::optional<int> ClampedInteger(const nlohmann::json& doc, const char* key, int lo, int hi)
{
  const auto it = doc.find(key);
  if (it == doc.end())
    return std::nullopt;
  // nlohmann marks non-negative integers as unsigned, which may exceed the int64 range; capping at
  // hi in 64 bits before the int cast keeps, say, 18446744073709551615 at 100000 for the width.
  if (it->is_number_unsigned()) {
    const std::uint64_t v = std::min<std::uint64_t>(it->get<std::uint64_t>(), static_cast<std::uint64_t>(hi));
    return std::max(static_cast<int>(v), lo);
  }
  // Negative integers clamp in 64 bits first, so −5 becomes 910 as a width.
  if (it->is_number_integer())
    return static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), lo, hi));
  // Floats such as 1000.5, strings and booleans give nothing.
  return std::nullopt;
}

} // namespace

std::filesystem::path GetPreferencesPath() { return platform::GetSettingsFolder() / "preferences.json"; }

std::filesystem::path GetWindowStatePath() { return platform::GetSettingsFolder() / "window-state.json"; }

std::string DefaultUiLanguage()
{
  std::string locale;
  // The first non-empty variable wins: an empty LC_ALL falls through to LC_MESSAGES.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = platform::GetEnv(name);
    if (!locale.empty())
      break;
  }
  // ASCII-only lower-casing, independent of the C locale.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // "ja_JP.UTF-8" and "JA" give "ja"; "C", "j" and "en_US" give "en".
  return locale.size() >= 2 && lower(locale[0]) == 'j' && lower(locale[1]) == 'a' ? "ja" : "en";
}

std::optional<EditorSize> ReadWindowStateSize(const nlohmann::json& doc)
{
  // Arrays, null and scalars hold no size.
  if (!doc.is_object())
    return std::nullopt;
  const std::optional<int> w = ClampedInteger(doc, "editorWidth", kEditorMinWidth, kEditorMaxSize);
  const std::optional<int> h = ClampedInteger(doc, "editorHeight", kEditorMinHeight, kEditorMaxSize);
  // One key missing drops both.
  if (!w || !h)
    return std::nullopt;
  return EditorSize{*w, *h};
}

nlohmann::json WindowStateDocument(EditorSize size)
{
  return {{"editorWidth", size.width}, {"editorHeight", size.height}};
}

} // namespace cv9
