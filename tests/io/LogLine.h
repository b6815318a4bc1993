// Test helpers: check a log line's "[hh:mm:ss.mmm] " prefix and give the message after it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cv9::testing {

// The message of a well-formed log line; nothing when the prefix is malformed or out of range.
inline std::optional<std::string> LogLineMessage(const std::string& line)
{
  static constexpr const char* kShape = "[dd:dd:dd.ddd] ";
  if (line.size() < 15)
    return std::nullopt;
  for (int i = 0; i < 15; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (kShape[i] == 'd' ? !digit : line[i] != kShape[i])
      return std::nullopt;
  }
  const auto two = [&](int at) { return (line[at] - '0') * 10 + (line[at + 1] - '0'); };
  if (two(1) > 23 || two(4) > 59 || two(7) > 60) // 60: a leap second
    return std::nullopt;
  return line.substr(15);
}

// The message of every line of a log text; a malformed line fails the test and stands as "".
inline std::vector<std::string> LogMessagesOf(const std::string& text)
{
  std::vector<std::string> messages;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::optional<std::string> message = LogLineMessage(line);
    EXPECT_TRUE(message) << "malformed line: " << line;
    messages.push_back(message.value_or(""));
  }
  return messages;
}

} // namespace cv9::testing
