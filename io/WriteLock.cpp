// Write targets through symbolic links and the folder write lock on POSIX calls. flock (not fcntl
// locks) because it belongs to the open file description: two threads of one process that each
// open the folder exclude each other as two processes do, and closing an unrelated descriptor of
// the folder never drops it.
#include "io/WriteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace cv9 {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;

using FolderKey = std::pair<dev_t, ino_t>;

// The folders whose lock this thread holds, so a writer inside a read-modify-write does not wait
// for the lock its own thread took.
thread_local std::vector<FolderKey> tHeldFolders;

bool ReadLink(const fs::path& link, std::string& text)
{
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0)
      return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      text = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

} // namespace

bool ResolveWriteTarget(const fs::path& path, fs::path& target, std::error_code& error)
{
  fs::path current = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      break;
    if (links == kMaxLinks) {
      error = {ELOOP, std::generic_category()};
      return false;
    }
    std::string text;
    if (!ReadLink(current, text))
      break;
    const fs::path next = text;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  target = std::move(current);
  return true;
}

FileWriteLock::FileWriteLock(const fs::path& path)
{
  fs::path target;
  std::error_code ignored;
  if (!ResolveWriteTarget(path, target, ignored))
    target = path;
  fs::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 ||
      std::find(tHeldFolders.begin(), tHeldFolders.end(), FolderKey{st.st_dev, st.st_ino}) != tHeldFolders.end()) {
    ::close(fd);
    return;
  }
  int locked;
  while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    ::close(fd);
    return;
  }
  mFd = fd;
  mFolder = {st.st_dev, st.st_ino};
  tHeldFolders.push_back(mFolder);
}

FileWriteLock::~FileWriteLock()
{
  if (mFd < 0)
    return;
  const auto it = std::find(tHeldFolders.begin(), tHeldFolders.end(), mFolder);
  if (it != tHeldFolders.end())
    tHeldFolders.erase(it);
  ::close(mFd);
}

} // namespace cv9
