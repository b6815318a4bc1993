// Test helper: a private sandbox (temporary, settings and documents folders) whose fresh log the
// test can read back message by message.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "io/Logger.h"
#include "framework/testhost/TestSandbox.h"
#include "tests/io/LogLine.h"

namespace cv9::testing {

class LogSandbox {
public:
  LogSandbox() { cv9::test::ResetLogger(); }
  ~LogSandbox() { cv9::test::ResetLogger(); }
  LogSandbox(const LogSandbox&) = delete;
  LogSandbox& operator=(const LogSandbox&) = delete;

  const iplug::test::TestSandbox& Box() const { return mBox; }

  std::vector<std::string> Messages() const
  {
    std::vector<std::string> out;
    std::ifstream in(mBox.Temp() / "corvel9.log");
    std::string line;
    while (std::getline(in, line))
      if (auto m = LogLineMessage(line); m && m->rfind("===== ", 0) != 0) // not the logger's own header
        out.push_back(*m);
    return out;
  }
  // How many messages contain `text`.
  int Count(const std::string& text) const
  {
    const auto messages = Messages();
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const std::string& m) { return m.find(text) != std::string::npos; }));
  }

private:
  iplug::test::TestSandbox mBox;
};

} // namespace cv9::testing
