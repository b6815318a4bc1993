// Collects the framework's log messages while alive.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/base/FrameworkLog.h"

namespace iplug::test {

// Installs itself as the log sink on construction and puts back the previous sink on destruction,
// so captures nest if destroyed in reverse order.
class LogCapture : public ILogSink {
public:
  LogCapture() : mPrevious(GetLogSink()) { SetLogSink(this); }
  ~LogCapture() override { SetLogSink(mPrevious); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(const char* message) override
  {
    // The lock lets Write run on a thread other than the reader's.
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.emplace_back(message);
  }
  std::vector<std::string> Lines() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Returns a copy so callers read it without holding the lock.
    return mLines;
  }
  int CountContaining(const std::string& text) const
  {
    int n = 0;
    for (const auto& line : Lines())
      n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

private:
  ILogSink* mPrevious;
  mutable std::mutex mMutex;
  std::vector<std::string> mLines;
};

} // namespace iplug::test
