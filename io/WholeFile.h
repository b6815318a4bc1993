// Reading and writing whole files for settings, documents, maps and dumps. Nothing throws: each
// function returns whether it succeeded and, when not, replaces `error` with a readable UTF-8 text
// (a fixed prefix and the path). On success `error` is untouched; the readers' outputs are only
// changed on success.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cv9 {

// Size caps of what is read from outside, in bytes, per kind: each far above any real file of its
// kind, so that no file (a huge one, or /dev/zero behind a link) can exhaust memory or time. Every
// reader takes the cap of what it reads and refuses a larger file before reading it (its status is
// queried first, and a file that grows while it is read stops at the cap): "File too large: <path>".
inline constexpr std::size_t kPatchDocumentCap = std::size_t{4} << 20; // .cvp: a real one is about 10 KB
inline constexpr std::size_t kMidiMapCap = std::size_t{1} << 20;       // .cvm: about 20 KB
inline constexpr std::size_t kSettingsFileCap = std::size_t{1} << 20;  // the settings folder's files, settings.ini
inline constexpr std::size_t kSysExFileCap = std::size_t{4} << 20;     // MKS-80 dump files: a whole bank is 16 KB
inline constexpr std::size_t kMidiFileCap = std::size_t{16} << 20;     // MIDI files cv9-render plays
inline constexpr std::size_t kNoteScriptCap = std::size_t{16} << 20;   // cv9-render's note scripts
inline constexpr std::size_t kWavFileCap = std::size_t{512} << 20;     // cv9-render's input audio (600 s at 48 kHz)
// Files of our own (the page copy, the factory set's files): only so that no read is unbounded.
inline constexpr std::size_t kOwnFileCap = std::size_t{64} << 20;

// The readers open only regular files (links followed): a FIFO, a device or a folder named like a
// file would block, never end or read nothing, so it fails with "Not a regular file: <path>".

// An empty file gives an empty array.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t cap = kOwnFileCap);

// The whole file must be one JSON text (no comments, nothing after it), read by ParseJsonBounded.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& json, std::string& error,
                  std::size_t cap = kOwnFileCap);

// The whole file as it is (binary). False, with `text` untouched, when it cannot be opened or read
// or is larger than `cap`.
bool ReadTextFile(const std::filesystem::path& path, std::string& text, std::size_t cap = kOwnFileCap);

// Creates the missing parent folders, then replaces the file with the bytes.
bool WriteFileBytes(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error);

// Writes the value with 2-space indentation, UTF-8 text and one final "\n". A value that cannot
// be serialised (a text that is not valid UTF-8) fails before the file is touched.
bool WriteJsonFile(const std::filesystem::path& path, const nlohmann::json& json, std::string& error);

} // namespace cv9
