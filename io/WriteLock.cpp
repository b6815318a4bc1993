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
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace cv9 {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;
constexpr int kMaxHeld = 8;

using FolderKey = std::pair<dev_t, ino_t>;

// The folders whose lock this thread holds, so a writer inside a read-modify-write does not wait
// for the lock its own thread took. Plain data: a thread_local with a destructor would keep the
// plug-in's library loaded after the host unloads it.
struct HeldFolders {
  FolderKey keys[kMaxHeld];
  int count;

  bool Contains(const FolderKey& key) const { return std::find(keys, keys + count, key) != keys + count; }
};
constinit thread_local HeldFolders tHeld{};

std::atomic<int> gLockWaitMs{-1};

class WriteErrorCategory : public std::error_category {
public:
  const char* name() const noexcept override { return "cv9-write"; }
  std::string message(int value) const override
  {
    switch (static_cast<WriteError>(value)) {
    case WriteError::kNotRegularFile:
      return "Not a regular file";
    case WriteError::kLibraryBusy:
      return "The library is busy";
    }
    return "Unknown write error";
  }
};

const WriteErrorCategory& Category()
{
  static const WriteErrorCategory category;
  return category;
}

std::string PathText(const fs::path& path)
{
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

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

std::error_code MakeWriteError(WriteError error) { return {static_cast<int>(error), Category()}; }

std::string WriteErrorText(const fs::path& path, const std::error_code& error)
{
  if (error.category() == Category())
    return error.message() + ": " + PathText(path);
  return "Failed to write file: " + PathText(path) + " (" + error.message() + ")";
}

bool LockWithinBound(int fd, std::error_code& error)
{
  const int setting = gLockWaitMs.load();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(setting < 0 ? kLockWaitMs : setting);
  // flock has no timeout: poll, quickly at first, since a lock is mostly held for a moment.
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      return true;
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK) {
      error = {errno, std::generic_category()};
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      error = MakeWriteError(WriteError::kLibraryBusy);
      return false;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(20'000));
  }
}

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
  // Nested in this thread's own lock of the folder (or, never in practice, too deeply nested to
  // track): go on without waiting.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || tHeld.Contains({st.st_dev, st.st_ino}) || tHeld.count == kMaxHeld) {
    ::close(fd);
    return;
  }
  std::error_code error;
  if (!LockWithinBound(fd, error)) {
    mBusy = error == MakeWriteError(WriteError::kLibraryBusy);
    ::close(fd);
    return;
  }
  mFd = fd;
  mFolder = {st.st_dev, st.st_ino};
  tHeld.keys[tHeld.count++] = mFolder;
}

FileWriteLock::~FileWriteLock()
{
  if (mFd < 0)
    return;
  // Locks end in reverse order of their start within a thread; remove this one wherever it is.
  FolderKey* const end = tHeld.keys + tHeld.count;
  FolderKey* const it = std::find(tHeld.keys, end, mFolder);
  if (it != end) {
    std::copy(it + 1, end, it);
    --tHeld.count;
  }
  ::close(mFd);
}

namespace test {
void SetLockWaitMs(int ms) { gLockWaitMs.store(ms); }
} // namespace test

} // namespace cv9
