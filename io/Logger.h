// The diagnostic log, "corvel9.log" in the temporary folder. Any thread except the audio thread
// may log; the previous run's log is kept once as "corvel9-prev.log".
//
// Instance() is one per library, not one per machine: each plug-in bundle links its own copy (its
// symbols are hidden), so a host that loads both editions holds two loggers, and several hosts
// may run at once. They meet only through the file system: every logger appends to the one file
// and holds a shared advisory lock (flock) on it while it is open; the previous log moves aside
// only at a logger's first open, and only under an exclusive lock taken without waiting, which
// it gets only when no other logger of either edition, in any process, has the file open. So a
// second library that starts logging while the first one logs joins the file and rotates
// nothing. The other process-wide state of a bundle is per library too and safe so: its UI mutex
// and tick thread serialise only that bundle's own instances, which share no memory with the
// other bundle's, and the settings files that idle ticks write are replaced atomically, so two
// bundles writing one never leave it half written.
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

  // Instance() is this library's logger; a test makes more to stand in for other libraries' copies.
  Logger() = default;
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

private:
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
