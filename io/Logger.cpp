// The log file: appended to by every logger, rotated once per start by a logger that has it alone.
#include "io/Logger.h"

#include "platform/CLocale.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace cv9 {
namespace fs = std::filesystem;

Logger& Logger::Instance()
{
  static Logger instance;
  return instance;
}

Logger::~Logger() { CloseLocked(); }

void Logger::Log(const char* format, ...)
{
  // Formatted before the lock so that a slow format never holds up other threads.
  char text[kMaxMessage + 1];
  va_list args;
  va_start(args, format);
  const int n = platform::FormatCIntoV(text, sizeof text, format, args);
  va_end(args);
  if (n < 0)
    text[0] = '\0';

  std::lock_guard<std::mutex> lock(mMutex);
  OpenLocked();
  if (mFile)
    WriteLineLocked(text);
}

bool Logger::TryLogLine(const char* text, std::chrono::milliseconds timeout) noexcept
{
  // Only calls that are safe inside a signal handler: trylock and nanosleep in 1 ms steps.
  const long long steps = timeout.count() > 0 ? timeout.count() : 0;
  for (long long waited = 0; !mMutex.try_lock(); ++waited) {
    if (waited >= steps)
      return false;
    timespec step{0, 1000000};
    nanosleep(&step, nullptr);
  }

  bool written = false;
  if (mFile) {
    // Every Log flushes under the mutex, so the stream holds no pending bytes and the
    // descriptor can be written directly.
    char line[64 + kMaxMessage + 4];
    char stamp[64];
    FormatLogTimestamp(stamp, sizeof stamp);
    std::size_t n = 0;
    const auto append = [&](const char* part, std::size_t limit) {
      const std::size_t len = strnlen(part, limit);
      std::memcpy(line + n, part, len);
      n += len;
    };
    append("[", 1);
    append(stamp, sizeof stamp - 1);
    append("] ", 2);
    append(text ? text : "", kMaxMessage);
    append("\n", 1);
    const int fd = fileno(mFile);
    written = true;
    for (std::size_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, line + done, n - done);
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0) {
        written = false;
        break;
      }
      done += static_cast<std::size_t>(w);
    }
  }
  mMutex.unlock();
  return written;
}

void Logger::Open()
{
  std::lock_guard<std::mutex> lock(mMutex);
  OpenLocked();
}

namespace {

int OpenForAppend(const fs::path& path)
{
  int fd = -1;
  do
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether the path still names the open file (another logger may have moved it aside since).
bool PathNamesFile(const fs::path& path, int fd)
{
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// Moves the log (open as fd) to `previous` when no other logger has it open, which is exactly
// when the exclusive lock is free. An empty log is no run's log and is left in place.
bool RotateIfAlone(int fd, const fs::path& path, const fs::path& previous)
{
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return false;
  struct stat st {};
  const bool moved = ::fstat(fd, &st) == 0 && st.st_size > 0 && PathNamesFile(path, fd) &&
                     ::rename(path.c_str(), previous.c_str()) == 0;
  ::flock(fd, LOCK_UN);
  return moved;
}

} // namespace

void Logger::OpenLocked()
{
  if (mFile)
    return;
  const fs::path folder = platform::TempFolder();
  mPath = folder / "corvel9.log";
  const fs::path previous = folder / "corvel9-prev.log";

  // Another logger that rotates between our open and our lock makes us open again; a few rounds
  // are plenty, as each logger rotates at most once.
  for (int round = 0; round < 4; ++round) {
    int fd = OpenForAppend(mPath);
    if (fd < 0)
      return;
    if (!mRotated && RotateIfAlone(fd, mPath, previous)) {
      ::close(fd);
      fd = OpenForAppend(mPath);
      if (fd < 0) {
        // The old log comes back, so a run that never manages to log loses nothing (link fails
        // when another logger has created the file meanwhile).
        if (::link(previous.c_str(), mPath.c_str()) == 0)
          ::unlink(previous.c_str());
        return;
      }
    }
    // Held shared while the log is open, so that no other logger moves it away under us.
    // Rotators hold the exclusive lock only for a rename: this waits no longer than that.
    int locked = -1;
    do
      locked = ::flock(fd, LOCK_SH);
    while (locked != 0 && errno == EINTR);
    if (locked != 0 || !PathNamesFile(mPath, fd)) {
      ::close(fd);
      continue;
    }
    mFile = ::fdopen(fd, "ab");
    if (!mFile) {
      ::close(fd);
      return;
    }
    break;
  }
  if (!mFile)
    return;
  // One rotation per process start at most: a logger that joined an open log rotates no more.
  mRotated = true;

  char stamp[64];
  FormatLogTimestamp(stamp, sizeof stamp);
  std::fprintf(mFile, "[%s] ===== Corvel-9 logger opened (%s) =====\n", stamp, mPath.c_str());
  std::fflush(mFile);
}

void Logger::CloseLocked()
{
  if (mFile)
    std::fclose(mFile);
  mFile = nullptr;
}

void Logger::WriteLineLocked(const char* text)
{
  char stamp[64];
  FormatLogTimestamp(stamp, sizeof stamp);
  std::fprintf(mFile, "[%s] %s\n", stamp, text);
  std::fflush(mFile);
}

void FormatLogTimestamp(char* buffer, std::size_t size)
{
  if (!buffer || size == 0)
    return;
  const platform::LocalTime now = platform::LocalTimeNow();
  platform::FormatCInto(buffer, size, "%02d:%02d:%02d.%03d", now.hour, now.minute, now.second, now.millisecond);
}

namespace test {

void ResetLogger()
{
  Logger& logger = Logger::Instance();
  std::lock_guard<std::mutex> lock(logger.mMutex);
  logger.CloseLocked();
  logger.mPath.clear();
  logger.mRotated = false;
}

} // namespace test

} // namespace cv9
