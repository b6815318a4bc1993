// Folder lookup from the XDG and temporary-folder variables.
#include "platform/Folders.h"

#include "platform/Environment.h"

#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace cv9::platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kProductFolder = "Corvel-9";

// The current folder; "." when even that cannot be read (deleted working folder).
fs::path CurrentFolder()
{
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

// $name when set, else $HOME/homeRelative; nothing when neither can be formed.
std::optional<fs::path> XdgBase(const char* name, const char* homeRelative)
{
  if (std::string value = GetEnv(name); !value.empty())
    return fs::path(value);
  if (std::string home = GetEnv("HOME"); !home.empty())
    return fs::path(home) / homeRelative;
  return std::nullopt;
}

// The quoted value after "XDG_DOCUMENTS_DIR=" in one line of user-dirs.dirs, with backslash
// escapes removed; nothing for comments, other keys and malformed lines.
std::optional<std::string> DocumentsEntry(const std::string& line)
{
  static constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR";
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line.compare(i, kKey.size(), kKey) != 0)
    return std::nullopt;
  i = line.find_first_not_of(" \t", i + kKey.size());
  if (i == std::string::npos || line[i] != '=')
    return std::nullopt;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line[i] != '"')
    return std::nullopt;
  std::string value;
  for (++i; i < line.size(); ++i) {
    if (line[i] == '"')
      return value;
    if (line[i] == '\\' && i + 1 < line.size())
      ++i;
    value += line[i];
  }
  return std::nullopt; // no closing quote
}

// The documents folder named in user-dirs.dirs: "$HOME/..." relative to the home folder, or an
// absolute path; other forms are ignored as xdg-user-dirs does. The last valid entry wins, as
// when the file is sourced by a shell.
std::optional<fs::path> DocumentsFromUserDirs()
{
  const std::optional<fs::path> config = XdgBase("XDG_CONFIG_HOME", ".config");
  if (!config)
    return std::nullopt;
  std::ifstream in(*config / "user-dirs.dirs");
  if (!in)
    return std::nullopt;
  const std::string home = GetEnv("HOME");
  std::optional<fs::path> found;
  std::string line;
  while (std::getline(in, line)) {
    const std::optional<std::string> value = DocumentsEntry(line);
    if (!value)
      continue;
    static constexpr std::string_view kHome = "$HOME";
    if (value->compare(0, kHome.size(), kHome) == 0 &&
        (value->size() == kHome.size() || (*value)[kHome.size()] == '/')) {
      if (home.empty())
        continue;
      std::string rest = value->substr(kHome.size());
      rest.erase(0, rest.find_first_not_of('/'));
      found = rest.empty() ? fs::path(home) : fs::path(home) / rest;
    } else if (!value->empty() && (*value)[0] == '/') {
      found = fs::path(*value);
    }
  }
  return found;
}

} // namespace

fs::path TempFolder()
{
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    if (std::string value = GetEnv(name); !value.empty())
      return fs::path(value);
  }
  return fs::path("/tmp");
}

fs::path TempFilePath(std::string_view name) { return TempFolder() / fs::path(name); }

fs::path GetSettingsFolder()
{
  if (const std::optional<fs::path> config = XdgBase("XDG_CONFIG_HOME", ".config"))
    return *config / kProductFolder;
  // Without any home the settings files go straight into the current folder.
  return CurrentFolder();
}

fs::path GetDeviceSettingsFolder(std::string_view bundleName)
{
  if (const std::optional<fs::path> state = XdgBase("XDG_STATE_HOME", ".local/state"))
    return *state / fs::path(bundleName);
  // The bundle folder is kept so that the two editions never share one device settings file.
  return CurrentFolder() / fs::path(bundleName);
}

fs::path DocumentsFolder()
{
  if (std::string value = GetEnv("XDG_DOCUMENTS_DIR"); !value.empty())
    return fs::path(value);
  if (const std::optional<fs::path> fromUserDirs = DocumentsFromUserDirs())
    return *fromUserDirs;
  if (std::string home = GetEnv("HOME"); !home.empty())
    return fs::path(home) / "Documents";
  return CurrentFolder();
}

fs::path LibraryFolder() { return DocumentsFolder() / kProductFolder; }

} // namespace cv9::platform
