// A private folder per test: TEMP, TMP, TMPDIR, HOME and the XDG folders point into it while it
// lives, so nothing a test runs reads or writes the real home or temporary folders. The previous
// values come back and the folder is removed when it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace iplug::test {

class TestSandbox {
public:
  TestSandbox();
  ~TestSandbox();
  TestSandbox(const TestSandbox&) = delete;
  TestSandbox& operator=(const TestSandbox&) = delete;

  // The sandbox itself; the variables point at these subfolders (all created, all empty).
  const std::filesystem::path& Root() const { return mRoot; }
  std::filesystem::path Temp() const { return mRoot / "tmp"; }
  std::filesystem::path Home() const { return mRoot / "home"; }
  std::filesystem::path ConfigHome() const { return mRoot / "config"; }
  std::filesystem::path StateHome() const { return mRoot / "state"; }
  std::filesystem::path DataHome() const { return mRoot / "data"; }
  std::filesystem::path CacheHome() const { return mRoot / "cache"; }
  std::filesystem::path Documents() const { return mRoot / "documents"; }

private:
  void SetVar(const char* name, const std::filesystem::path& value);

  std::filesystem::path mRoot;
  std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

} // namespace iplug::test
