// OpenedFolder on POSIX with the descriptor's entry in /proc.
#include "io/OpenedFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace cv9 {

OpenedFolder::~OpenedFolder()
{
  if (mFd >= 0)
    ::close(mFd);
}

bool OpenedFolder::Open(const std::filesystem::path& folder)
{
  // Reopening first closes the held descriptor, so a failed Open leaves the object closed with mFd
  // at -1.
  if (mFd >= 0)
    ::close(mFd);
  mFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return mFd >= 0;
}

std::filesystem::path OpenedFolder::Path() const
{
  // Descriptor 7, for example, gives /proc/self/fd/7.
  return mFd < 0 ? std::filesystem::path() : std::filesystem::path("/proc/self/fd") / std::to_string(mFd);
}

std::filesystem::path OpenedFolder::RealPath() const
{
  std::error_code error;
  // Reading that /proc link yields the path the kernel resolves for the descriptor now; any error
  // gives an empty path.
  const std::filesystem::path real = mFd < 0 ? std::filesystem::path() : std::filesystem::read_symlink(Path(), error);
  return error ? std::filesystem::path() : real;
}

} // namespace cv9
