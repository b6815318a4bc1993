// Saving patch documents as files: over an existing file its tags are carried over, and the file is
// replaced atomically, so a failed save leaves the old patch byte for byte.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace cv9 {

// Errors: "Failed to create destination folder: <folder>", "Failed to write file: <path> (<system
// message>)".
bool SavePatchDocument(const std::filesystem::path& path, const nlohmann::json& document, std::string& error);

// Writes `document` as <folder>/<SanitizePatchFileName(name)>.cvp (".cvp" is always appended);
// false without writing when the sanitised name is empty.
bool WritePatchFileInFolder(const std::filesystem::path& folder, std::string_view name, const nlohmann::json& document);

} // namespace cv9
