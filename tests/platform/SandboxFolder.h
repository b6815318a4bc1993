// Test helper: a fresh empty folder under the system temporary folder, removed with everything
// in it when the helper goes out of scope.
#pragma once

#include <filesystem>
#include <string>

namespace cv9::testing {

class SandboxFolder {
public:
  SandboxFolder();
  SandboxFolder(const SandboxFolder&) = delete;
  SandboxFolder& operator=(const SandboxFolder&) = delete;
  ~SandboxFolder();

  const std::filesystem::path& Path() const { return mPath; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return mPath / rel; }

  // Writes text to a file below the sandbox, creating its folders.
  void WriteText(const std::filesystem::path& rel, const std::string& text) const;
  // The whole content of a file below the sandbox ("" when it cannot be read).
  std::string ReadText(const std::filesystem::path& rel) const;
  // Dates a file or folder below the sandbox (links not followed) `seconds` back, as if it had not
  // changed since.
  void Age(const std::filesystem::path& rel, int seconds) const;

private:
  std::filesystem::path mPath;
};

} // namespace cv9::testing
