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
  if (!fs::exists(path, ec))
    return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxBytes) {
    FrameworkLog("settings.ini: %s is not readable or larger than %ju bytes, defaults used", path.c_str(),
                 static_cast<std::uintmax_t>(kMaxBytes));
    return std::nullopt;
  }
  std::string text;
  if (!ReadTextFile(path, text)) {
    FrameworkLog("settings.ini: FAILED to read %s, defaults used", path.c_str());
    return std::nullopt;
  }
  return text;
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
