// Tag rules and the patch facts of the listing.
#include "presets/PatchTags.h"

#include "io/AtomicFile.h"
#include "io/BoundedJson.h"
#include "io/WholeFile.h"
#include "io/WriteLock.h"
#include "presets/PatchDocument.h"
#include "presets/PatchPaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace cv9 {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// "meta" is an object that holds "tags" of any type: the document counts as tagged already.
bool HoldsTagsMember(const json& document)
{
  const json& meta = ObjectMember(document, "meta");
  // Any "tags" member counts, even null or a text, so such a document neither receives
  // carried-over nor factory tags.
  return meta.contains("tags");
}

} // namespace

TagList JsonToStringList(const json& value)
{
  TagList list;
  if (!value.is_array())
    return list;
  for (const json& element : value)
    if (element.is_string())
      list.push_back(element.get<std::string>());
  return list;
}

std::int32_t ReadChoiceIndex(const json& params, std::string_view key, int steps)
{
  const std::optional<double> value = DocumentValue(params, key);
  // The clamped value times `steps` is rounded half away from zero: 0.5 with 3 steps gives
  // round(1.5) = 2, and 0.49 with 4 gives 2.
  return value ? static_cast<std::int32_t>(std::round(*value * steps)) : -1;
}

PatchInfo ParsePatchInfo(const json& document)
{
  PatchInfo info;
  // A missing or non-object "patch" reads as an empty object, so both indexes stay -1.
  const json& params = ObjectMember(ObjectMember(document, "patch"), "params");
  info.keyMode = ReadChoiceIndex(params, "patch.keyMode", 3);
  info.assignMode = ReadChoiceIndex(params, "patch.assignMode", 4);
  const json& meta = ObjectMember(document, "meta");
  const auto tags = meta.find("tags");
  // An array with no texts still sets hasTags, with an empty list, while a non-array "tags" leaves
  // hasTags false.
  if (tags != meta.end() && tags->is_array()) {
    info.hasTags = true;
    info.tags = JsonToStringList(*tags);
  }
  return info;
}

bool SetDocumentTags(json& document, const std::optional<TagList>& tags)
{
  if (!document.is_object())
    return false;
  if (tags) {
    json& meta = document["meta"];
    if (!meta.is_object())
      meta = json::object();
    // An empty list writes [], not a removal, so a later ParsePatchInfo reports hasTags true.
    meta["tags"] = *tags;
    return true;
  }
  const auto meta = document.find("meta");
  if (meta != document.end() && meta->is_object()) {
    meta->erase("tags");
    // An empty "meta" is removed along with its tags, so untagging a document that had only tags
    // leaves no "meta" behind.
    if (meta->empty())
      document.erase(meta);
  }
  return true;
}

bool WritePatchFileTags(const fs::path& path, const std::optional<TagList>& tags, std::string& error)
{
  // The lock is taken before the read, so a save cannot land between this read and the rewrite and
  // then be overwritten.
  const FileWriteLock lock(path);
  if (lock.Busy()) {
    error = WriteErrorText(path, MakeWriteError(WriteError::kLibraryBusy));
    return false;
  }
  std::string text;
  if (!ReadTextFile(path, text, kPatchDocumentCap)) {
    struct stat st {};
    // Directories are not reported here and fall through to the size check and the general read
    // message.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      error = WriteErrorText(path, MakeWriteError(WriteError::kNotRegularFile));
      return false;
    }
    std::error_code ec;
    const bool tooLarge =
        std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > kPatchDocumentCap;
    error = (tooLarge ? "File too large: " : "Failed to read file: ") + PathText(path);
    return false;
  }
  json document;
  // When the file is not a patch document, nothing is written and the file stays as it was.
  if (!ParseJsonBounded(text, document) || !IsPatchDocument(document)) {
    error = "Not a Corvel-9 patch file";
    return false;
  }
  // The result is not checked because IsPatchDocument already required an object.
  SetDocumentTags(document, tags);
  return WriteTextFileAtomically(path, DumpJsonPretty(document), error);
}

bool CarryOverExistingTags(json& document, const fs::path& path)
{
  // Tags the new document brings, of any type, take precedence over the old file's.
  if (!IsPatchDocument(document) || HoldsTagsMember(document))
    return false;
  struct stat st {};
  // A path with no file yet is a new save, so there is nothing to carry over.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  std::string text;
  // The quoted "meta" is six characters long; a text without it cannot hold tags, so the parse is
  // skipped.
  if (!ReadTextFile(path, text, kPatchDocumentCap) || text.size() < 6 || text.find("\"meta\"") == std::string::npos)
    return false;
  json old;
  if (!ParseJsonBounded(text, old) || !IsPatchDocument(old))
    return false;
  const PatchInfo info = ParsePatchInfo(old);
  // An old "tags" that is not an array carries nothing over.
  if (!info.hasTags)
    return false;
  return SetDocumentTags(document, info.tags);
}

bool CopyTagsIfMissing(json& existing, const json& factory)
{
  if (!IsPatchDocument(existing) || HoldsTagsMember(existing))
    return false;
  const json& meta = ObjectMember(factory, "meta");
  const auto tags = meta.find("tags");
  if (tags == meta.end())
    return false;
  // A factory "tags" that is not an array gives an empty list, which writes [] and reports a
  // change.
  return SetDocumentTags(existing, JsonToStringList(*tags));
}

} // namespace cv9
