// Saving patch documents as files: over an existing file its tags are carried over, and the file is
// replaced atomically, so a failed save leaves the old patch byte for byte.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace cv9 {

// A document a patch or tone load starts from and how replies name it.
struct LoadedPatch {
  nlohmann::json document;
  nlohmann::json ref; // the patch reference: MakeInitEntry, or {"name": display name, "path": path}
  std::string name;   // the name of its tone references
};

// The document of a load: the Init document for "builtin:init", else the JSON of `file`, which the
// caller resolved from `path` (`resolved` false: "Invalid patch path"). False with the reader's
// message when the file cannot be read or parsed; the document's kind is not checked here.
bool ReadLoadDocument(const std::string& path, const std::filesystem::path& file, bool resolved, LoadedPatch& loaded,
                      std::string& error);

// The tag carry-over and the write, under the folder's write lock (FileWriteLock), so a tag change
// elsewhere either comes before both or after the save. Over a symbolic link the link's target is
// replaced. Errors: "Failed to create destination folder: <folder>", "Not a regular file: <path>",
// "The library is busy: <path>" (the lock held beyond kLockWaitMs; nothing written), "Failed to
// write file: <path> (<system message>)".
bool SavePatchDocument(const std::filesystem::path& path, const nlohmann::json& document, std::string& error);

// Writes `document` as <folder>/<SanitizePatchFileName(name)>.cvp (".cvp" is always appended);
// false without writing when the sanitised name is empty ("Invalid patch name: <name>"), else false
// with SavePatchDocument's message when the save fails.
bool WritePatchFileInFolder(const std::filesystem::path& folder, std::string_view name, const nlohmann::json& document,
                            std::string& error);

} // namespace cv9
