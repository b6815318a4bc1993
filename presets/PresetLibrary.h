// The preset library: the folder tree of patch files in the user's documents folder, scanned
// breadth first (each folder once however it is reached, at most 4096 folders), and the listing
// the page shows (message 204), which the plug-in and the tools build with the same function.
#pragma once

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "presets/PatchInfoCache.h"
#include "presets/PatchNavigation.h"

namespace cv9 {

struct PresetFileRecord {
  std::filesystem::path fullPath;
  std::string relativePath; // folder names below the root and the file name, joined with '/'
  FileStamp stamp;          // from the scan's status query
};

// One element of the listing's "patches".
struct LibraryEntry {
  std::string name;
  std::string path;
  std::optional<PatchInfo> info; // unknown when the file is not a readable patch document
  bool isFactory = false;
  bool isBuiltin = false; // the Init entry
};

// The listing as the page gets it.
struct LibraryListing {
  std::string presetRoot;
  std::vector<LibraryEntry> patches; // sorted by path, the Init entry last
  std::optional<std::string> accessErrorDetail;
  std::string factorySyncError;
  bool factoryPresetsMissing = false;
};

// A folder's identity: the same folder however it is reached (links, "." and "..").
using FolderId = std::pair<dev_t, ino_t>;
using VisitedFolders = std::set<FolderId>;

// The Init entry {"name": "Init", "path": "builtin:init", "isBuiltin": true}, also the reference of
// the Init patch in replies.
nlohmann::json MakeInitEntry();
// The Init entry as the last element of a listing.
LibraryEntry MakeInitLibraryEntry();
// The reference of a saved file: its path below the root, or its full path with "isExternal".
nlohmann::json MakeSavedFileRef(const std::filesystem::path& file, const std::filesystem::path& root);

namespace PresetLibrary {

inline constexpr int kMaxFolders = 4096;

// The library root (the documents folder + "Corvel-9"), created with its parents when missing
// (a failure to create it is ignored).
std::filesystem::path RootFolder();
// True when the folder was not in the set yet (and is now).
bool MarkFolderVisited(VisitedFolders& visited, const FolderId& folder);
// The patch files below the root, breadth first. Names that are not UTF-8 are skipped (a folder is
// not entered) and logged once per path per process. Writers' temporary folders are not entered;
// a stale one (RemoveStaleInstallFolder) is removed.
std::vector<PresetFileRecord> ScanFolder(const std::filesystem::path& root);
// The entries of the patch files below the root (patch facts from the cache), sorted by path. A
// file larger than kPatchDocumentCap is skipped (logged once: "File too large: <path>").
std::vector<LibraryEntry> BuildEntries(const std::filesystem::path& root);
// The same as the JSON array the page gets.
nlohmann::json BuildPatchList(const std::filesystem::path& root);

// The whole listing: the root's open check (logged on error), the factory synchronisation when
// the root opens, the entries plus the Init entry, and whether factory files are missing.
LibraryListing BuildListing(const std::filesystem::path& root, std::string_view version);

} // namespace PresetLibrary

// The listing message as a JSON value, and as the compact text of that value written directly
// (the same bytes, without building the value).
nlohmann::json LibraryMessageJson(const LibraryListing& listing);
std::string LibraryMessageText(const LibraryListing& listing);
// The stepping list of a listing.
std::vector<NavEntry> NavEntriesOf(const LibraryListing& listing);

} // namespace cv9
