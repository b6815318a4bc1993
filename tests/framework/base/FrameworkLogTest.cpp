// The framework log sink and the once-per-kind rejection log.
#include "framework/base/FrameworkLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/GermanLocale.h"

namespace iplug {
namespace {

struct RecordingSink : ILogSink {
  std::vector<std::string> lines;
  void Write(const char* message) override { lines.emplace_back(message); }
};

// Installs a recording sink for one test and removes it again.
class FrameworkLogTest : public ::testing::Test {
protected:
  void SetUp() override { SetLogSink(&mSink); }
  void TearDown() override { SetLogSink(nullptr); }
  RecordingSink mSink;
};

TEST_F(FrameworkLogTest, MessagesReachTheSinkInTheCLocale)
{
  cv9::testing::GermanLocale german;
  FrameworkLog("script too long: %d > %d, ratio %f", 300000, 262144, 0.5);
  ASSERT_EQ(mSink.lines.size(), 1u);
  EXPECT_EQ(mSink.lines[0], "script too long: 300000 > 262144, ratio 0.500000");
  CV9_REQUIRE_GERMAN_LOCALE(german); // checked in the C locale only without it
}

TEST_F(FrameworkLogTest, NoSinkDropsMessages)
{
  SetLogSink(nullptr);
  FrameworkLog("dropped %d", 1);
  OncePerKindLog once;
  EXPECT_TRUE(once.Log(0, "dropped too")) << "the kind still counts as logged";
  EXPECT_TRUE(mSink.lines.empty());
}

TEST_F(FrameworkLogTest, RejectionsAreLoggedOncePerKindAndInstance)
{
  OncePerKindLog a;
  OncePerKindLog b;
  EXPECT_TRUE(a.Log(3, "bad base64 (%d)", 1));
  EXPECT_FALSE(a.Log(3, "bad base64 (%d)", 2));
  EXPECT_TRUE(a.Log(4, "bad index"));
  EXPECT_TRUE(b.Log(3, "bad base64 (%d)", 3)) << "another instance logs its own first";
  EXPECT_TRUE(a.WasLogged(3));
  EXPECT_FALSE(a.WasLogged(5));
  // Kinds past the table share the last slot rather than writing outside it.
  EXPECT_TRUE(a.Log(1000, "far kind"));
  EXPECT_FALSE(a.Log(OncePerKindLog::kMaxKinds - 1, "shares the slot"));
  EXPECT_EQ(mSink.lines, (std::vector<std::string>{"bad base64 (1)", "bad index", "bad base64 (3)", "far kind"}));
}

} // namespace
} // namespace iplug
