// Test helper: runs a function in a forked child process, for what needs a process of its own: a
// disk that fills up part-way (a file size limit on the child only), or two processes racing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace cv9::testing {

class ChildProcess {
public:
  // Starts `body` in a child at once. With `fileSizeLimit`, the child's writes beyond that many
  // bytes of a file fail with EFBIG (the signal they would raise is ignored), as on a full disk.
  explicit ChildProcess(const std::function<std::string()>& body, std::optional<std::size_t> fileSizeLimit = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Waits for the child and returns the text its body returned, or "child died" when it did not
  // end normally. Later calls return the same text.
  std::string Wait();

private:
  pid_t mPid = -1;
  int mReadFd = -1;
  std::optional<std::string> mResult;
};

} // namespace cv9::testing
