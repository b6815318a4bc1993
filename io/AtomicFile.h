// Writing files that must never be torn: library files, settings and manifests. The new content is
// written in full to a fresh temporary folder ".cv9-install-<t>-<n>" beside the destination and
// then moved onto it in one step, so a reader sees the old file or the whole new one, and a write
// that fails leaves the old file byte for byte and no temporary folder behind.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace cv9 {

// Writes `text` to "content" in a temporary folder beside `destination` and moves it there.
// Without `replace` an existing destination is never touched (EEXIST). With `replace` the new file
// is flushed to the disk before the move, a destination without any write permission bit is
// refused (EACCES) and the replacement keeps the old file's permission bits. True only when both
// the write and the move succeeded; otherwise `error` holds the system error.
bool InstallFileAtomically(const std::filesystem::path& destination, std::string_view text, bool replace,
                           std::error_code& error);

// InstallFileAtomically with replace.
bool WriteTextFileAtomically(const std::filesystem::path& path, std::string_view text, std::error_code& error);

// Creates the missing parent folders, then writes DumpJsonPretty(json) with WriteTextFileAtomically.
bool WriteJsonFileAtomically(const std::filesystem::path& path, const nlohmann::json& json, std::error_code& error);

// The same two writers with a readable error text: "Failed to create destination folder: <folder>"
// or "Failed to write file: <path> (<system message>)". `error` is untouched on success.
bool WriteTextFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& error);
bool WriteJsonFileAtomically(const std::filesystem::path& path, const nlohmann::json& json, std::string& error);

// The value with 2-space indentation, UTF-8 kept, invalid UTF-8 sequences replaced by U+FFFD, and
// one final "\n": the layout of every settings and library file.
std::string DumpJsonPretty(const nlohmann::json& json);

namespace test {
// Gives the name of each temporary folder InstallFileAtomically tries (nullptr: the monotonic time
// in nanoseconds and a process-wide counter), so a test can make every name already taken.
using InstallNameSource = std::string (*)();
void SetInstallNameSource(InstallNameSource source);
} // namespace test

} // namespace cv9
