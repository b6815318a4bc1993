// Installing the factory files into a library folder: never over a file the user has, never a
// half-written file, safe when instances in this and other processes do it at the same time. A
// manifest in the settings folder remembers which version went into which library folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "presets/FactoryTable.h"

namespace cv9 {

struct FactoryInstallResult {
  bool attempted = false; // false when skipped as already done
  std::size_t copied = 0;
  std::size_t kept = 0;
  std::size_t failed = 0;
  std::size_t tagged = 0;
  std::size_t tagFailed = 0;
  std::string firstError; // "<path>: <message>" of the first failure

  void RecordError(const std::filesystem::path& path, const std::error_code& error);
  void RecordError(std::string_view path, const std::error_code& error);
};

namespace FactoryPresets {

inline constexpr std::string_view kManifestName = "factory-presets.json";
inline constexpr int kManifestSchemaVersion = 2;

// Install with the manifest in the settings folder (and the built-in table unless rows are given);
// logs the counts when an installation ran. An installation first sweeps the library folder, the
// manifest's folder and each folder it writes into of what killed writers left
// (RemoveStaleInstallFolders). Processes take turns on the manifest's lock file: one that finds it
// held waits (at most kLockWaitMs) and then sees the other's installation in the manifest, so it
// installs nothing twice; a wait that runs out is one failure, "<manifest>: The library is busy".
FactoryInstallResult Sync(const std::filesystem::path& libraryFolder, bool force, std::string_view version,
                          std::span<const FactoryPreset> rows = kFactoryPresets);
FactoryInstallResult Install(const std::filesystem::path& libraryFolder, const std::filesystem::path& manifestPath,
                             std::string_view version, std::span<const FactoryPreset> rows, bool force);
// Some row's file is not a regular file in the library (links followed). Creates nothing.
bool AnyMissing(const std::filesystem::path& libraryFolder, std::span<const FactoryPreset> rows = kFactoryPresets);
// The relative paths of the built-in table.
const std::unordered_set<std::string>& PathSet();
// An existing file at a factory patch's path gets the row's tags when it has none: 1 tagged, 0
// nothing to do, -1 failed. Read and written back under the folder's write lock (FileWriteLock),
// so a save of the file elsewhere is never undone.
int AddTagsToExisting(const std::filesystem::path& file, const FactoryPreset& row);

namespace test {
// Forgets the library folders handled in this process, as if it had just started.
void ForgetSyncedRoots();
} // namespace test

} // namespace FactoryPresets

// The folder's canonical path, walking it from its root element by element (links not followed
// until each element is known to exist) and creating missing folders when asked. Empty, with
// `error` set (ENOENT, ENOTDIR or the system's error), when that fails.
std::filesystem::path ResolveFolderPath(const std::filesystem::path& folder, bool createMissing,
                                        std::error_code& error);

} // namespace cv9
