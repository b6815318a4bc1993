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
#include <mutex>
#include <string>
#include <thread>

namespace cv9 {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;
// Room for the folder locks every thread of the process holds at once (a writer holds one or
// two); beyond it a writer goes on without waiting, as one nested in its own lock does.
constexpr int kMaxHeld = 64;

using FolderKey = std::pair<dev_t, ino_t>;

// The folders whose lock each thread holds, so a writer inside a read-modify-write does not wait
// for the lock its own thread took. One small table for the process rather than a thread_local:
// the C library allocates a loaded library's thread-locals on each thread's first touch and ends
// the process when that allocation fails.
struct HeldFolder {
  std::thread::id thread;
  FolderKey key;
};

struct HeldFolders {
  std::mutex mutex;
  HeldFolder entries[kMaxHeld];
  int count = 0;

  // Takes a slot for (this thread, key) unless this thread holds it already or no slot is free.
  bool Claim(const FolderKey& key)
  {
    const std::lock_guard<std::mutex> lock(mutex);
    const std::thread::id self = std::this_thread::get_id();
    const auto end = entries + count;
    if (count == kMaxHeld ||
        std::any_of(entries, end, [&](const HeldFolder& h) { return h.thread == self && h.key == key; }))
      return false;
    entries[count++] = {self, key};
    return true;
  }

  void Release(const FolderKey& key)
  {
    const std::lock_guard<std::mutex> lock(mutex);
    const std::thread::id self = std::this_thread::get_id();
    const auto end = entries + count;
    const auto it = std::find_if(entries, end, [&](const HeldFolder& h) { return h.thread == self && h.key == key; });
    if (it != end) {
      std::copy(it + 1, end, it);
      --count;
    }
  }
};

HeldFolders& Held()
{
  static HeldFolders held;
  return held;
}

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

// The folder that holds the write target of `path`, opened for its lock; -1 when it cannot be.
int OpenWriteFolder(const fs::path& path)
{
  fs::path target;
  std::error_code ignored;
  if (!ResolveWriteTarget(path, target, ignored))
    target = path;
  fs::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool WriteLockIsFree(const fs::path& path)
{
  const int fd = OpenWriteFolder(path);
  if (fd < 0)
    return true;
  int result = ::flock(fd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR)
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  const bool held = result != 0 && errno == EWOULDBLOCK;
  // Closing the only descriptor of this open file drops the lock the look took.
  ::close(fd);
  return !held;
}

FileWriteLock::FileWriteLock(const fs::path& path)
{
  const int fd = OpenWriteFolder(path);
  if (fd < 0)
    return;
  // Nested in this thread's own lock of the folder (or, never in practice, more locks held at once
  // than the table tracks): go on without waiting.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !Held().Claim({st.st_dev, st.st_ino})) {
    ::close(fd);
    return;
  }
  std::error_code error;
  if (!LockWithinBound(fd, error)) {
    mBusy = error == MakeWriteError(WriteError::kLibraryBusy);
    Held().Release({st.st_dev, st.st_ino});
    ::close(fd);
    return;
  }
  mFd = fd;
  mFolder = {st.st_dev, st.st_ino};
}

FileWriteLock::~FileWriteLock()
{
  if (mFd < 0)
    return;
  Held().Release(mFolder);
  ::close(mFd);
}

namespace test {
void SetLockWaitMs(int ms) { gLockWaitMs.store(ms); }
} // namespace test

} // namespace cv9
