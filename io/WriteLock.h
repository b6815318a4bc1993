// Where a write to a path lands, and the lock that keeps writers of one folder from losing each
// other's saves: a file read, changed and written back must not replace a save that another
// thread or process made after the read.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace cv9 {

// The file a replacing write of `path` lands on: `path` itself, or, when it is a symbolic link, the
// end of its chain of links (a relative link is taken from the folder that holds it), so the write
// replaces what the link names and the link stays. A dangling link gives the missing file it
// names. False with ELOOP after 40 links; any other status error leaves the path as it is, for the
// write to report.
bool ResolveWriteTarget(const std::filesystem::path& path, std::filesystem::path& target, std::error_code& error);

// An exclusive flock on the folder that holds the write target of `path`, held for the object's
// life and seen by every thread and process. The replacing writers of io/AtomicFile.h take it for
// their final move; a read-modify-write holds it from its read to its write, so no other save of
// ours in that folder falls between them. A thread that holds the folder's lock already does not
// wait for itself. Where the folder cannot be opened or its file system has no locks, writers go on
// unlocked (as every writer did before).
class FileWriteLock {
public:
  explicit FileWriteLock(const std::filesystem::path& path);
  ~FileWriteLock();
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

private:
  int mFd = -1; // -1 when nested in this thread's lock of the folder, or unlocked
  std::pair<dev_t, ino_t> mFolder{};
};

} // namespace cv9
