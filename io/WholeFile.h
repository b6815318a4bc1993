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

// The readers open only regular files (links followed): a FIFO or a device named like a file would
// block or never end, so it fails like a file that cannot be opened.

// An empty file gives an empty array.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error);

// The whole file must be one JSON text (no comments, nothing after it), read by ParseJsonBounded.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& json, std::string& error);

// The whole file as it is (binary). False, with `text` untouched, when it cannot be opened or read.
bool ReadTextFile(const std::filesystem::path& path, std::string& text);

// Creates the missing parent folders, then replaces the file with the bytes.
bool WriteFileBytes(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error);

// Writes the value with 2-space indentation, UTF-8 text and one final "\n". A value that cannot
// be serialised (a text that is not valid UTF-8) fails before the file is touched.
bool WriteJsonFile(const std::filesystem::path& path, const nlohmann::json& json, std::string& error);

} // namespace cv9
