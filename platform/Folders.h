// Where the program keeps its files: the temporary, settings, device-settings, documents and
// library folders, found from the XDG and temporary-folder variables at each call. Nothing here
// creates a folder; writers create the folders they need.
#pragma once

#include <filesystem>
#include <string_view>

namespace cv9::platform {

// TEMP, else TMP, else TMPDIR, else "/tmp".
std::filesystem::path TempFolder();
// TempFolder() / name.
std::filesystem::path TempFilePath(std::string_view name);

// $XDG_CONFIG_HOME/Corvel-9, else $HOME/.config/Corvel-9, else the current folder itself.
std::filesystem::path GetSettingsFolder();

// Settings of a standalone program's audio and MIDI devices, kept apart per bundle name
// ("Corvel-9", "Corvel-9-FX"): $XDG_STATE_HOME/<bundle>, else $HOME/.local/state/<bundle>, else
// <current folder>/<bundle>.
std::filesystem::path GetDeviceSettingsFolder(std::string_view bundleName);

// $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR entry of user-dirs.dirs in the XDG config
// folder, else $HOME/Documents, else the current folder.
std::filesystem::path DocumentsFolder();
// DocumentsFolder() / "Corvel-9": the preset library.
std::filesystem::path LibraryFolder();

} // namespace cv9::platform
