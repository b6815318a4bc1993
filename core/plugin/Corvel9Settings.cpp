// The settings files the editor keeps: the page's preferences and the instrument's window state.
// Both are written atomically (a torn "preferences.json" would lose favourites, recent patches and
// tutorial progress); file errors are logged and leave the values in memory in force.
#include "core/plugin/Corvel9Core.h"

#include <cmath>
#include <system_error>

#include "io/AtomicFile.h"
#include "io/BoundedJson.h"
#include "io/DocumentFreeJson.h"
#include "io/Logger.h"
#include "io/WholeFile.h"
#include "editor/bridge/SettingsFiles.h"
#include "platform/Clock.h"

namespace cv9 {

namespace {

std::string CompactJson(const nlohmann::json& value)
{
  // Replace instead of strict, so invalid UTF-8 in the preferences cannot throw here.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Exists as anything (a file or a folder); a path whose status cannot be read counts as missing.
bool PathExists(const std::filesystem::path& path)
{
  std::error_code ec;
  // An error while checking counts as missing, even if exists returned true.
  return std::filesystem::exists(path, ec) && !ec;
}

} // namespace

void Corvel9Core::LoadUIPrefs()
{
  // Read without a JSON document: this runs while an instance is made, where memory running out
  // must end in a refused instance, never in a document's destructor failing.
  Logger& log = Logger::Instance();
  // Cleared first, so every failure below leaves no preferences, which SendInitialUiState logs as
  // no file yet.
  mUiPrefsJson.clear();
  const std::filesystem::path path = GetPreferencesPath();
  if (!PathExists(path)) {
    const std::string lang = DefaultUiLanguage();
    mUiPrefsJson =
        "{\"lang\":" + nlohmann::json(lang).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
    log.Log("UIPrefs: %s not found, seeding lang=%s from OS locale", path.c_str(), lang.c_str());
    return;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(path, bytes, error, kSettingsFileCap)) {
    log.Log("UIPrefs: load failed (%s)", error.c_str());
    return;
  }
  std::string compact;
  bool isObject = false;
  // The text is validated and compacted without building a JSON document.
  if (!CompactJsonText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), compact,
                       isObject)) {
    log.Log("UIPrefs: load failed (Failed to parse JSON: %s)", path.c_str());
    return;
  }
  if (!isObject) {
    log.Log("UIPrefs: %s is not a JSON object, ignoring", path.c_str());
    return;
  }
  mUiPrefsJson = std::move(compact);
  log.Log("UIPrefs: loaded %zu bytes from %s", mUiPrefsJson.size(), path.c_str());
}

void Corvel9Core::SaveUIPrefs(std::string_view text)
{
  Logger& log = Logger::Instance();
  nlohmann::json prefs;
  // A malformed payload changes neither the memory copy nor the file.
  if (!ParseJsonBounded(text, prefs) || !prefs.is_object()) {
    log.Log("UIPrefs: ignoring malformed payload (%zu bytes)", text.size());
    return;
  }
  // The memory copy is updated before the write, so a failed write still leaves the page's new
  // preferences in force.
  mUiPrefsJson = CompactJson(prefs);
  const std::filesystem::path path = GetPreferencesPath();
  std::string error;
  if (WriteJsonFileAtomically(path, prefs, error))
    log.Log("UIPrefs: saved %zu bytes to %s", mUiPrefsJson.size(), path.c_str());
  else
    log.Log("UIPrefs: save failed (%s)", error.c_str());
}

void Corvel9Core::LoadWindowState()
{
  Logger& log = Logger::Instance();
  const std::filesystem::path path = GetWindowStatePath();
  if (!PathExists(path)) {
    // Only a missing file gives the default size; a file that exists but is invalid leaves the
    // saved size untouched.
    mSavedEditorSize = {kEditorDefaultWidth, kEditorDefaultHeight};
    log.Log("WindowState: %s not found, using default editor size", path.c_str());
    return;
  }
  nlohmann::json doc;
  std::string error;
  if (!ReadJsonFile(path, doc, error, kSettingsFileCap) || !doc.is_object()) {
    log.Log("WindowState: load failed/invalid (%s)", error.c_str());
    return;
  }
  const std::optional<EditorSize> size = ReadWindowStateSize(doc);
  if (!size) {
    log.Log("WindowState: missing/invalid size keys, using default");
    return;
  }
  mSavedEditorSize = *size;
  mPlug.SetEditorSize(size->width, size->height);
  log.Log("WindowState: seeded new-instance editor size %dx%d", size->width, size->height);
  if (mBuild.api == iplug::kAPIVST3)
    StoreLogicalEditorSize(size->width, size->height);
}

void Corvel9Core::NoteEditorSizeForSave(int width, int height)
{
  // Non-positive sizes are ignored.
  if (width <= 0 || height <= 0)
    return;
  const EditorSize size{width, height};
  // Compare with the pending size while a save is due, otherwise with the saved one. Example:
  // saved 800x600, pending 900x700; a return to 800x600 becomes the pending size, and
  // SaveWindowStateIfDue then clears dirty without writing.
  if (size == (mWindowStateDirty ? mPendingEditorSize : mSavedEditorSize))
    return;
  mPendingEditorSize = size;
  mWindowStateDirty = true;
  // Each new size pushes the due time back, so a drag ends in one write.
  mWindowStateDueMs = platform::SteadyMs() + kWindowStateSaveDelayMs;
}

void Corvel9Core::ArmEditorResizeWatch()
{
  mResizeWatchUntilMs = platform::SteadyMs() + kResizeWatchMs;
  WatchEditorResize();
}

void Corvel9Core::WatchEditorResize()
{
  if (mResizeWatchUntilMs == 0)
    return;
  // Once the watch window has passed, watching stops until ArmEditorResizeWatch is called again.
  if (mResizeWatchUntilMs < platform::SteadyMs()) {
    mResizeWatchUntilMs = 0;
    return;
  }
  int width = 0, height = 0;
  if (mBuild.api == iplug::kAPIAAX) {
    // The AAX window state is kept in physical pixels.
    if (!mNativeParent || !mEditorPlatform.Windows().ClientSize(mNativeParent, width, height))
      return;
  } else if (!WindowLogicalSize(width, height)) {
    return;
  }
  NoteEditorSizeForSave(width, height);
}

void Corvel9Core::SaveWindowStateIfDue(bool force)
{
  // force skips the delay but still writes only when a change is pending.
  if (!mWindowStateDirty || (!force && platform::SteadyMs() < mWindowStateDueMs))
    return;
  if (mSavedEditorSize == mPendingEditorSize) {
    mWindowStateDirty = false;
    return;
  }
  Logger& log = Logger::Instance();
  const std::filesystem::path path = GetWindowStatePath();
  std::string error;
  if (!WriteJsonFileAtomically(path, WindowStateDocument(mPendingEditorSize), error)) {
    log.Log("WindowState: save failed (%s)", error.c_str());
    // After a failed write, dirty stays set and the write is retried after the retry delay.
    mWindowStateDueMs = platform::SteadyMs() + kWindowStateRetryDelayMs;
    return;
  }
  mWindowStateDirty = false;
  mSavedEditorSize = mPendingEditorSize;
  log.Log("WindowState: saved editor size %dx%d to %s", mSavedEditorSize.width, mSavedEditorSize.height, path.c_str());
}

} // namespace cv9
