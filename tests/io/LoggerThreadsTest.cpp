// Two threads logging at once produce whole lines, each thread's lines in its own order.
#include "io/Logger.h"
#include "tests/io/LogLine.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/platform/ScopedEnv.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace cv9 {
namespace {

TEST(LoggerThreads, TwoThreadsWriteWholeLines)
{
  cv9::testing::SandboxFolder sandbox;
  cv9::testing::ScopedEnv env;
  env.Set("TEMP", sandbox.Path().string());
  // The reset makes the logger open a fresh file in the sandbox named by TEMP just above.
  test::ResetLogger();

  constexpr int kLines = 400;
  // "Writer[a]: 399 " plus 300 fillers is 315 characters, well under the 1023-character cut, so a
  // whole line can be compared exactly.
  const auto writer = [](char tag) {
    const std::string filler(300, tag);
    for (int i = 0; i < kLines; ++i)
      Logger::Instance().Log("Writer[%c]: %d %s", tag, i, filler.c_str());
  };
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();
  test::ResetLogger();

  std::istringstream in(sandbox.ReadText("corvel9.log"));
  std::string text;
  std::getline(in, text); // header
  int next[2] = {0, 0};
  while (std::getline(in, text)) {
    // "Writer[a]: <n> <300 times a>", whole and in the writer's order.
    const std::optional<std::string> message = cv9::testing::LogLineMessage(text);
    ASSERT_TRUE(message) << text;
    ASSERT_GE(message->size(), 11u) << text;
    // Index 7 of "Writer[a]: ..." is the tag. The size check of 11 above makes sure the
    // "Writer[x]: " part exists before it is indexed.
    const char tag = (*message)[7];
    ASSERT_TRUE(tag == 'a' || tag == 'b') << text;
    // next[0] counts the lines seen from a, next[1] those from b. Each line must carry its
    // writer's current count, so a lost, doubled or reordered line fails here.
    int& expected = next[tag - 'a'];
    const std::string whole =
        "Writer[" + std::string(1, tag) + "]: " + std::to_string(expected) + " " + std::string(300, tag);
    ASSERT_EQ(*message, whole);
    ++expected;
  }
  // Both counts reaching 400 shows that no line of either writer was dropped.
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

} // namespace
} // namespace cv9
