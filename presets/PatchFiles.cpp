// Patch file writers.
#include "presets/PatchFiles.h"

#include "io/AtomicFile.h"
#include "io/WholeFile.h"
#include "io/WriteLock.h"
#include "presets/PatchDocument.h"
#include "presets/PatchPaths.h"
#include "presets/PatchTags.h"
#include "presets/PresetLibrary.h"

namespace cv9 {
namespace fs = std::filesystem;

bool ReadLoadDocument(const std::string& path, const fs::path& file, bool resolved, LoadedPatch& loaded,
                      std::string& error)
{
  // The Init check comes before `resolved`, so "builtin:init" loads even though it names no file
  // below the library root.
  if (path == kInitPatchPath) {
    loaded.document = InitDocument();
    loaded.ref = MakeInitEntry();
    loaded.name = "Init";
    return true;
  }
  if (!resolved) {
    error = "Invalid patch path";
    return false;
  }
  if (!ReadJsonFile(file, loaded.document, error, kPatchDocumentCap))
    return false;
  // The name comes from the resolved file's last element, while the reference keeps the request
  // path as the page sent it; for example, "Pads/Warm.cvp" is named "Warm".
  loaded.name = PatchDisplayName(PathText(file));
  loaded.ref = {{"name", loaded.name}, {"path", path}};
  return true;
}

bool SavePatchDocument(const fs::path& path, const nlohmann::json& document, std::string& error)
{
  // The carry-over below adds tags, and the caller's document is const, so the save works on a
  // copy.
  nlohmann::json copy = document;
  // The carry-over reads the old file: a tag change elsewhere must not fall between it and the move.
  const FileWriteLock lock(path);
  if (lock.Busy()) {
    error = WriteErrorText(path, MakeWriteError(WriteError::kLibraryBusy));
    return false;
  }
  // The return value is not needed here: when there are no tags to carry over, the copy is written
  // unchanged.
  CarryOverExistingTags(copy, path);
  return WriteJsonFileAtomically(path, copy, error);
}

bool WritePatchFileInFolder(const fs::path& folder, std::string_view name, const nlohmann::json& document,
                            std::string& error)
{
  // Sanitising only drops characters, so a name made only of refused characters, such as "//",
  // ends up empty and is rejected before any write.
  const std::string fileName = SanitizePatchFileName(name);
  if (fileName.empty()) {
    error = "Invalid patch name: " + std::string(name);
    return false;
  }
  return SavePatchDocument(folder / (fileName + ".cvp"), document, error);
}

} // namespace cv9
