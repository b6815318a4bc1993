// Link and manual rules.
#include "editor/bridge/PageLinks.h"

#include "platform/Environment.h"
#include "platform/Folders.h"

namespace cv9 {

bool IsOpenableUrl(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

std::string ManualLanguage(std::string_view payload) { return payload == "ja" ? "ja" : "en"; }

std::string ManualFileName(std::string_view lang) { return "Corvel-9-Manual-" + std::string(lang) + ".pdf"; }

std::vector<std::filesystem::path> ManualFolders()
{
  // An unset or empty XDG_DATA_DIRS takes the standard default.
  std::string dirs = platform::GetEnv("XDG_DATA_DIRS");
  if (dirs.empty())
    dirs = "/usr/local/share:/usr/share";
  std::vector<std::filesystem::path> folders;
  std::string_view rest = dirs;
  // Splits on ':'; empty entries, as in "a::b" or a leading ':', are skipped.
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty())
      folders.push_back(std::filesystem::path(dir) / "Corvel-9");
    // After the last entry no colon is left, so rest empties and the loop ends.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  // The documents folder is always appended last, after every data folder.
  folders.push_back(platform::DocumentsFolder() / "Corvel-9");
  return folders;
}

} // namespace cv9
