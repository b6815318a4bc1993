// Forked test children, their result carried back through a pipe.
#include "tests/platform/ChildProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace cv9::testing {

// The pipe is made before the fork so the child inherits its write end.
ChildProcess::ChildProcess(const std::function<std::string()>& body, std::optional<std::size_t> fileSizeLimit)
{
  int fds[2];
  if (::pipe(fds) != 0)
    throw std::runtime_error("cannot create a pipe");
  mPid = ::fork();
  if (mPid < 0)
    throw std::runtime_error("cannot fork");
  if (mPid == 0) {
    ::close(fds[0]);
    if (fileSizeLimit) {
      // Ignoring SIGXFSZ turns a write past the limit into an error instead of killing the child.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::string result;
    try {
      result = body();
    } catch (...) {
      // Any exception becomes a text the parent can compare, instead of ending the child
      // abnormally.
      result = "child threw";
    }
    const char* data = result.data();
    std::size_t left = result.size();
    // write may take fewer bytes than asked, so the loop continues from where it stopped.
    while (left > 0) {
      const ssize_t n = ::write(fds[1], data, left);
      // On an error the rest is dropped, and the parent reads a shortened text.
      if (n <= 0)
        break;
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0); // no destructors or atexit handlers of the test process run twice
  }
  ::close(fds[1]);
  // The parent closed its write end, so read sees end-of-file once the child exits.
  mReadFd = fds[0];
}

ChildProcess::~ChildProcess() { Wait(); }

std::string ChildProcess::Wait()
{
  // The cached result makes the destructor's call harmless after an explicit Wait.
  if (mResult)
    return *mResult;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(mReadFd, buffer, sizeof buffer);
    if (n <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(mReadFd);
  int status = 0;
  ::waitpid(mPid, &status, 0);
  // Only the way the child ended is checked, not its exit code, so a child killed by a signal
  // gives "child died".
  mResult = WIFEXITED(status) ? text : "child died";
  return *mResult;
}

} // namespace cv9::testing
