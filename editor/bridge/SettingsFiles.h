// The two settings files the editor keeps: "preferences.json" (the page's preferences, which the
// plug-in stores for it) and "window-state.json" (the editor size a new instrument opens with),
// with the rules for reading them. Both live in the settings folder shared by every deliverable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace cv9 {

// Editor size limits in logical pixels (the expanded tones raise the minimum height), and the
// size an instrument opens with.
inline constexpr int kEditorMinWidth = 910;
inline constexpr int kEditorMinHeight = 650;
inline constexpr int kEditorMinHeightExpanded = 1000;
inline constexpr int kEditorMaxSize = 100000;
inline constexpr int kEditorDefaultWidth = 1180;
inline constexpr int kEditorDefaultHeight = 760;
// The effect-only edition's one size.
inline constexpr int kFxEditorWidth = 900;
inline constexpr int kFxEditorHeight = 200;

// Window-state timing: the file is written this long after the last size change, retried this
// long after a failed write, and the window is watched this long after each page request.
inline constexpr int kWindowStateSaveDelayMs = 400;
inline constexpr int kWindowStateRetryDelayMs = 1000;
inline constexpr int kResizeWatchMs = 1000;

std::filesystem::path GetPreferencesPath();
std::filesystem::path GetWindowStatePath();

// "ja" when the locale (the first non-empty of LC_ALL, LC_MESSAGES, LANG) begins with "ja" in any
// case, else "en".
std::string DefaultUiLanguage();

struct EditorSize {
  int width = 0;
  int height = 0;
  bool operator==(const EditorSize&) const = default;
};

// The size a window-state document holds: both keys present as integers (a fractional number does
// not count), clamped to the limits without the expanded-tones minimum. Nothing otherwise.
std::optional<EditorSize> ReadWindowStateSize(const nlohmann::json& doc);

// {"editorHeight": h, "editorWidth": w}.
nlohmann::json WindowStateDocument(EditorSize size);

} // namespace cv9
