// Where a write to a path lands, and the lock that keeps writers of one folder from losing each
// other's saves: a file read, changed and written back must not replace a save that another
// thread or process made after the read. No lock is waited for without a limit: a holder that
// stopped (a debugger, a frozen host) costs a writer kLockWaitMs, then a clear error.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace cv9 {

// The writers' own refusals, beside the system's error numbers.
enum class WriteError {
  kNotRegularFile = 1, // the destination (or a link's end) is a pipe, a device or a socket: "Not a regular file"
  kLibraryBusy,        // another program held the folder's lock for kLockWaitMs: "The library is busy"
};
std::error_code MakeWriteError(WriteError error);

// A writer's failure as the page and the tools show it: "Not a regular file: <path>", "The library
// is busy: <path>", else "Failed to write file: <path> (<system message>)".
std::string WriteErrorText(const std::filesystem::path& path, const std::error_code& error);

// How long a writer waits for a lock that another thread or program holds: far longer than any
// save or factory installation holds it, short enough that a stopped holder only delays a save.
inline constexpr int kLockWaitMs = 5000;

// Takes an exclusive flock on `fd`, waiting at most kLockWaitMs (or the test's bound). False with
// WriteError::kLibraryBusy when the wait ran out, or with the system's error.
bool LockWithinBound(int fd, std::error_code& error);

// The file a replacing write of `path` lands on: `path` itself, or, when it is a symbolic link, the
// end of its chain of links (a relative link is taken from the folder that holds it), so the write
// replaces what the link names and the link stays. A dangling link gives the missing file it
// names. False with ELOOP after 40 links; any other status error leaves the path as it is, for the
// write to report.
bool ResolveWriteTarget(const std::filesystem::path& path, std::filesystem::path& target, std::error_code& error);

// Whether a writer of `path` would take the folder's lock at once, seen without waiting: false only
// while another holder (a thread of ours or another program) has it. A folder that cannot be opened
// or has no locks counts as free, as the writers go on unlocked there. A holder may come between
// this look and the write; the write then waits within the bound as always.
bool WriteLockIsFree(const std::filesystem::path& path);

// An exclusive flock on the folder that holds the write target of `path`, held for the object's
// life and seen by every thread and process. The replacing writers of io/AtomicFile.h take it for
// their final move; a read-modify-write holds it from its read to its write, so no other save of
// ours in that folder falls between them. A thread that holds the folder's lock already does not
// wait for itself. Where the folder cannot be opened or its file system has no locks, writers go on
// unlocked (as every writer did before). When another holder keeps it beyond kLockWaitMs the lock
// is Busy(): the writer must then write nothing and fail with WriteError::kLibraryBusy.
class FileWriteLock {
public:
  explicit FileWriteLock(const std::filesystem::path& path);
  ~FileWriteLock();
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

  bool Busy() const { return mBusy; }

private:
  int mFd = -1; // -1 when nested in this thread's lock of the folder, or unlocked
  std::pair<dev_t, ino_t> mFolder{};
  bool mBusy = false;
};

namespace test {
// The wait of LockWithinBound in milliseconds (negative: kLockWaitMs again), so a test of a
// stopped holder takes a moment instead of seconds.
void SetLockWaitMs(int ms);
} // namespace test

} // namespace cv9
