// Tags of patch files ("meta"."tags": an array of texts) and the facts the library listing needs
// from a patch file. Other members of "meta" are never touched.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv9 {

struct PatchInfo {
  std::int32_t keyMode = -1;    // 0..3, -1 when unknown
  std::int32_t assignMode = -1; // 0..4, -1 when unknown
  bool hasTags = false;         // "meta"."tags" is an array
  std::vector<std::string> tags;

  bool operator==(const PatchInfo&) const = default;
};

using TagList = std::vector<std::string>;

// The text elements of an array, in order; empty for anything but an array.
TagList JsonToStringList(const nlohmann::json& value);
// The number at `key` clamped to 0..1, times steps, rounded half away from zero; -1 when `key` is
// missing or not a number.
std::int32_t ReadChoiceIndex(const nlohmann::json& params, std::string_view key, int steps);
PatchInfo ParsePatchInfo(const nlohmann::json& document);

// With tags: "meta" becomes an object if it is not one, and its "tags" the texts. Without: "tags"
// is removed from an object "meta", and "meta" too when that empties it. False (nothing changed)
// when the document is not an object.
bool SetDocumentTags(nlohmann::json& document, const std::optional<TagList>& tags);

// Rewrites a patch file with new tags (or none), its other contents kept, holding the folder's
// write lock (FileWriteLock) from the read to the write, so no save in between is undone. Errors:
// "Failed to read file: <path>", "File too large: <path>" (above kPatchDocumentCap), "Not a regular
// file: <path>" (a pipe, a device, a socket), "Not a Corvel-9 patch file", "The library is busy:
// <path>" (the lock held beyond kLockWaitMs), "Failed to write file: <path> (<system message>)".
bool WritePatchFileTags(const std::filesystem::path& path, const std::optional<TagList>& tags, std::string& error);

// Before a patch document replaces the file at `path`: the old file's tags go into the new document
// unless it brings its own "meta"."tags". True when tags were carried over.
bool CarryOverExistingTags(nlohmann::json& document, const std::filesystem::path& path);
// A factory document's tags go into an existing document that has none. True when changed.
bool CopyTagsIfMissing(nlohmann::json& existing, const nlohmann::json& factory);

} // namespace cv9
