// "settings.ini" on disk, in the device-settings folder of the program's bundle name. Reads are
// bounded (kSettingsFileCap: a larger file gives the defaults), writes replace the file atomically; failures are logged and change nothing.
#pragma once

#include <filesystem>

#include "framework/app/IPlugAPPHost.h"

namespace cv9 {

class AppSettingsFile : public iplug::IAppSettingsStore {
public:
  static constexpr const char* kFileName = "settings.ini";
  explicit AppSettingsFile(std::filesystem::path folder) : mFolder(std::move(folder)) {}

  bool PrepareFolder() override;
  std::optional<std::string> ReadText() override;
  bool WriteText(const std::string& text) override;

  std::filesystem::path Path() const { return mFolder / kFileName; }

private:
  std::filesystem::path mFolder;
};

} // namespace cv9
