// "settings.ini" on disk, in the device-settings folder of the program's bundle name. Reads are
// bounded, writes replace the file atomically; failures are logged and change nothing.
#pragma once

#include <filesystem>

#include "framework/app/IPlugAPPHost.h"

namespace cv9 {

class AppSettingsFile : public iplug::IAppSettingsStore {
public:
  static constexpr const char* kFileName = "settings.ini";
  // A larger file is not a settings file of ours; its defaults are taken.
  static constexpr std::uintmax_t kMaxBytes = 1 << 20;

  explicit AppSettingsFile(std::filesystem::path folder) : mFolder(std::move(folder)) {}

  bool PrepareFolder() override;
  std::optional<std::string> ReadText() override;
  bool WriteText(const std::string& text) override;

  std::filesystem::path Path() const { return mFolder / kFileName; }

private:
  std::filesystem::path mFolder;
};

} // namespace cv9
