// The process-wide diagnostic log, "corvel9.log" in the temporary folder. Any thread except the
// audio thread may log; the previous run's log is kept once as "corvel9-prev.log".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace cv9 {

namespace test {
// Closes the log and forgets its folder and that it rotated, as if the process had just started.
void ResetLogger();
} // namespace test

class Logger {
public:
  // Longest message text; longer texts are cut.
  static constexpr std::size_t kMaxMessage = 1023;

  static Logger& Instance();

  // printf-style, numbers in the C locale. Writes "[hh:mm:ss.mmm] " + text as one line and
  // flushes it; dropped when the log cannot be opened.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // For fatal-error handlers, which may run inside a signal handler: writes one line (cut like
  // Log) only when the log is already open and the mutex comes free within `timeout`, since its
  // holder may be the thread that crashed. Allocates nothing and writes with write(2). False when
  // nothing was written.
  bool TryLogLine(const char* text, std::chrono::milliseconds timeout) noexcept;

  // Opens the log unless it is open. Log calls it; a failed open is retried by every later message.
  void Open();

  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

private:
  Logger() = default;
  ~Logger();

  void OpenLocked();
  void CloseLocked();
  void WriteLineLocked(const char* text);

  friend void test::ResetLogger();

  std::mutex mMutex;
  std::FILE* mFile = nullptr;
  std::filesystem::path mPath;
  bool mRotated = false;
};

// The current local time as "hh:mm:ss.mmm" (size 64 is enough).
void FormatLogTimestamp(char* buffer, std::size_t size);

} // namespace cv9
