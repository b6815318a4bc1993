// Reading and writing "settings.ini".
#include "app/AppSettingsFile.h"

#include <system_error>

#include "io/AtomicFile.h"
#include "io/WholeFile.h"
#include "framework/base/FrameworkLog.h"

namespace cv9 {

namespace fs = std::filesystem;
using iplug::FrameworkLog;

bool AppSettingsFile::PrepareFolder()
{
  std::error_code ec;
  // An existing folder gives true at once; creation errors are logged with their message.
  if (fs::is_directory(mFolder, ec))
    return true;
  fs::create_directories(mFolder, ec);
  if (ec)
    FrameworkLog("settings.ini: FAILED to create %s: %s", mFolder.c_str(), ec.message().c_str());
  return false;
}

std::optional<std::string> AppSettingsFile::ReadText()
{
  std::error_code ec;
  const fs::path path = Path();
  // No file means defaults without a log line; an error from the exists check is treated the same
  // way.
  if (!fs::exists(path, ec))
    return std::nullopt;
  // A larger file is not a settings file of ours.
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The reader's own error text goes to the log, and nothing of a partly read file is returned.
  if (!ReadFileBytes(path, bytes, error, kSettingsFileCap)) {
    FrameworkLog("settings.ini: %s, defaults used", error.c_str());
    return std::nullopt;
  }
  // The bytes become the text unchanged, with no check of their encoding.
  return std::string(bytes.begin(), bytes.end());
}

bool AppSettingsFile::WriteText(const std::string& text)
{
  std::string error;
  if (WriteTextFileAtomically(Path(), text, error))
    return true;
  FrameworkLog("settings.ini: %s", error.c_str());
  return false;
}

} // namespace cv9
