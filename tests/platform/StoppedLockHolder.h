// Test helper: another process that holds an flock and then stops (as under a debugger or in a
// frozen host), so a test can show that nothing of ours waits for it without a limit.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace cv9::testing {

class StoppedLockHolder {
public:
  // Forks a child that opens `path` (a folder, or a file it creates), takes an exclusive flock on
  // it and stops itself; returns once the child is stopped. Stopped() is false when that failed.
  explicit StoppedLockHolder(const std::filesystem::path& path);
  StoppedLockHolder(const StoppedLockHolder&) = delete;
  StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;
  // Kills the child, which releases the lock.
  ~StoppedLockHolder();

  bool Stopped() const { return mStopped; }

private:
  pid_t mPid = -1;
  bool mStopped = false;
};

} // namespace cv9::testing
