// Web links and the manual the page asks to open. Only web links go to the browser, handed over
// as one argument.
#include "core/plugin/Corvel9Core.h"

#include <system_error>

#include "io/Logger.h"
#include "editor/bridge/PageLinks.h"

namespace cv9 {

void Corvel9Core::OpenUrl(std::string_view url)
{
  if (!IsOpenableUrl(url)) {
    Logger::Instance().Log("OnMessage[OpenUrl]: rejected non-http(s) url");
    return;
  }
  mEditorPlatform.Shell().OpenUri(std::string(url));
}

void Corvel9Core::OpenManualPdf(std::string_view payload)
{
  const std::string fileName = ManualFileName(ManualLanguage(payload));
  for (const std::filesystem::path& folder : ManualFolders()) {
    const std::filesystem::path path = folder / fileName;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      mEditorPlatform.Shell().OpenFile(path.string());
      return;
    }
  }
  Logger::Instance().Log("OnMessage[OpenManualPdf]: manual PDF not found (%s)", fileName.c_str());
}

} // namespace cv9
