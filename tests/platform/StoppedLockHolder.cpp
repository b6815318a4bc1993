// A forked child that holds an flock and stops.
#include "tests/platform/StoppedLockHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace cv9::testing {

StoppedLockHolder::StoppedLockHolder(const std::filesystem::path& path)
{
  const pid_t parent = ::getpid();
  mPid = ::fork();
  if (mPid < 0)
    return;
  if (mPid == 0) {
    // A test that dies without its destructor must not leave a stopped holder behind (and the
    // test's output pipe open).
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
      ::_exit(1);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
      ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  mStopped = ::waitpid(mPid, &status, WUNTRACED) == mPid && WIFSTOPPED(status);
}

StoppedLockHolder::~StoppedLockHolder()
{
  if (mPid <= 0)
    return;
  ::kill(mPid, SIGKILL);
  int status = 0;
  ::waitpid(mPid, &status, 0);
}

} // namespace cv9::testing
