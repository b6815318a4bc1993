// Patch file writers.
#include "presets/PatchFiles.h"

#include "core/io/AtomicFile.h"
#include "presets/PatchPaths.h"
#include "presets/PatchTags.h"

namespace cv9 {
namespace fs = std::filesystem;

bool SavePatchDocument(const fs::path& path, const nlohmann::json& document, std::string& error)
{
  nlohmann::json copy = document;
  CarryOverExistingTags(copy, path);
  return WriteJsonFileAtomically(path, copy, error);
}

bool WritePatchFileInFolder(const fs::path& folder, std::string_view name, const nlohmann::json& document)
{
  const std::string fileName = SanitizePatchFileName(name);
  if (fileName.empty())
    return false;
  std::string error;
  return SavePatchDocument(folder / (fileName + ".cvp"), document, error);
}

} // namespace cv9
