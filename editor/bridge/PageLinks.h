// Links and the manual the page asks to open: which URLs may go to the browser, and where the
// manual is looked for.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cv9 {

// Only web links: the text begins exactly (case-sensitive) with "https://" or "http://".
bool IsOpenableUrl(std::string_view url);

// "ja" only for the exact payload "ja"; "en" for anything else.
std::string ManualLanguage(std::string_view payload);
// "Corvel-9-Manual-<lang>.pdf".
std::string ManualFileName(std::string_view lang);

// Where the manual is looked for, in order: each folder of XDG_DATA_DIRS (default
// "/usr/local/share:/usr/share") + "Corvel-9", then the documents folder + "Corvel-9".
std::vector<std::filesystem::path> ManualFolders();

} // namespace cv9
