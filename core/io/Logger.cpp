// Process-wide log file with one rotation per process.
#include "core/io/Logger.h"

#include "platform/CLocale.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <system_error>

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

void Logger::OpenLocked()
{
  if (mFile)
    return;
  const fs::path folder = platform::TempFolder();
  mPath = folder / "corvel9.log";
  const fs::path previous = folder / "corvel9-prev.log";

  // The previous run's log moves aside before the new file is created. When the new file then
  // cannot be opened it moves back, so a run that never manages to log loses nothing, and the
  // rotation happens on this process's first successful open only.
  bool movedAside = false;
  if (!mRotated) {
    std::error_code ec;
    fs::rename(mPath, previous, ec);
    movedAside = !ec;
  }
  mFile = std::fopen(mPath.c_str(), "wb");
  if (!mFile) {
    if (movedAside) {
      std::error_code ec;
      fs::rename(previous, mPath, ec);
    }
    return;
  }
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
