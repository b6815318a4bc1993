// A folder opened once, so that every write into it lands in that folder however its name
// changes meanwhile: a folder checked by name and then written by name can be renamed or swapped
// for a link to somewhere else between the check and each write.
#pragma once

#include <filesystem>
#include <string>

namespace cv9 {

class OpenedFolder {
public:
  OpenedFolder() = default;
  ~OpenedFolder();
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;

  // Opens the folder (following links, as any path is followed); false when it is not one.
  bool Open(const std::filesystem::path& folder);
  bool IsOpen() const { return mFd >= 0; }
  // Where the opened folder is now, as the system resolves it; empty when that fails.
  std::filesystem::path RealPath() const;
  // A path that names the opened folder itself whatever its name has become (on Linux through
  // /proc/self/fd): paths below it, and every writer given them, stay inside the folder.
  std::filesystem::path Path() const;

private:
  int mFd = -1;
};

} // namespace cv9
