// Writing files that must never be torn: library files, settings and manifests. The new content is
// written in full to a fresh temporary folder ".cv9-install-<t>-<n>" beside the destination and
// then moved onto it in one step, so a reader sees the old file or the whole new one, and a write
// that fails leaves the old file byte for byte and no temporary folder behind. A writer marks its
// temporary folder as its own (kInstallMarkerName, written first) and holds an flock on it while it
// works in it; a folder that a killed writer left behind is unlocked, and a sweep removes it once
// it is old enough. Every writer sweeps the folder it writes into (the library's folders, the
// settings folder, wherever a map or a tool's output goes); the library listing sweeps each folder
// it scans.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace cv9 {

// Writes `text` to "content" in a temporary folder beside `destination` and moves it there.
// Without `replace` an existing destination is never touched (EEXIST; a symbolic link counts as
// existing). With `replace` the write lands on the link's target when `destination` is a symbolic
// link (ResolveWriteTarget in io/WriteLock.h: the temporary folder is made beside the target, the
// link stays), the new file is flushed to the disk before the move, the move waits for the
// folder's write lock (FileWriteLock; WriteError::kLibraryBusy after kLockWaitMs), a destination
// that is not a regular file or a folder (a pipe, a device, a socket, also at the end of a link)
// is refused (WriteError::kNotRegularFile) and left as it is, a destination without any write
// permission bit is refused (EACCES) and the replacement keeps the old file's permission bits.
// True only when both the write and the move succeeded; otherwise `error` holds the error.
bool InstallFileAtomically(const std::filesystem::path& destination, std::string_view text, bool replace,
                           std::error_code& error);

// InstallFileAtomically with replace.
bool WriteTextFileAtomically(const std::filesystem::path& path, std::string_view text, std::error_code& error);

// Creates the missing parent folders, then writes DumpJsonPretty(json) with WriteTextFileAtomically.
bool WriteJsonFileAtomically(const std::filesystem::path& path, const nlohmann::json& json, std::error_code& error);

// The same two writers with a readable error text: "Failed to create destination folder: <folder>",
// "Not a regular file: <path>", "The library is busy: <path>" or "Failed to write file: <path>
// (<system message>)" (WriteErrorText). `error` is untouched on success.
bool WriteTextFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& error);
bool WriteJsonFileAtomically(const std::filesystem::path& path, const nlohmann::json& json, std::string& error);

// The value with 2-space indentation, UTF-8 kept, invalid UTF-8 sequences replaced by U+FFFD, and
// one final "\n": the layout of every settings and library file.
std::string DumpJsonPretty(const nlohmann::json& json);

// A temporary folder that no writer holds is removed once its last change is older than this.
inline constexpr int kStaleInstallAgeSeconds = 60;
// The empty file a writer puts in its temporary folder before anything else.
inline constexpr const char* kInstallMarkerName = ".cv9-writer";

// The name is one of our temporary folders: ".cv9-install-" digits "-" digits.
bool IsInstallFolderName(std::string_view name);
// Removes the temporary folder at `path` (not followed when a link) when its name is ours, its
// last change lies more than kStaleInstallAgeSeconds back, no writer holds its lock and it holds
// only what a writer of ours puts there (the marker and "content", or nothing at all): what a
// killed writer left. A folder of that name holding anything else (no marker, other files) is
// the user's: it stays, and is logged once per process. True when it was removed.
bool RemoveStaleInstallFolder(const std::filesystem::path& path);
// The same for every temporary folder directly in `folder`. Errors are ignored.
void RemoveStaleInstallFolders(const std::filesystem::path& folder);

namespace test {
// Gives the name of each temporary folder InstallFileAtomically tries (nullptr: the monotonic time
// in nanoseconds and a process-wide counter), so a test can make every name already taken.
using InstallNameSource = std::string (*)();
void SetInstallNameSource(InstallNameSource source);
} // namespace test

} // namespace cv9
