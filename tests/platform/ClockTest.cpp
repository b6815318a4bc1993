// The manual test clock and the switch back to the steady clock.
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace cv9::platform {
namespace {

TEST(Clock, ManualClockIsSetAndAdvancedUntilSwitchedBack)
{
  // Setting a value switches SteadyMs to the manual clock until UseRealSteadyClock.
  test::SetSteadyMs(1000);
  EXPECT_EQ(SteadyMs(), 1000);
  EXPECT_EQ(SteadyMs(), 1000) << "the manual clock must not move by itself";
  test::AdvanceSteadyMs(20);
  EXPECT_EQ(SteadyMs(), 1020);
  // Negative times are accepted as given.
  test::SetSteadyMs(-5);
  EXPECT_EQ(SteadyMs(), -5);

  // Switching back prevents later tests from inheriting the manual clock. The real clock is only
  // expected to be positive and not to go backwards.
  test::UseRealSteadyClock();
  const std::int64_t a = SteadyMs();
  const std::int64_t b = SteadyMs();
  EXPECT_GT(a, 0);
  EXPECT_GE(b, a);
}

TEST(Clock, LocalTimeIsTheWallClocksUntilATestSetsIt)
{
  const LocalTime now = LocalTimeNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23 && now.minute >= 0 && now.minute <= 59);
  EXPECT_TRUE(now.second >= 0 && now.second <= 60 && now.millisecond >= 0 && now.millisecond <= 999);

  // Later LocalTimeNow calls return this fixed time until UseRealLocalTime.
  test::SetLocalTime(LocalTime{2030, 12, 31, 23, 59, 58, 7});
  const LocalTime manual = LocalTimeNow();
  EXPECT_EQ(manual.year, 2030);
  EXPECT_EQ(manual.second, 58);
  EXPECT_EQ(manual.millisecond, 7);
  test::UseRealLocalTime();
  EXPECT_GE(LocalTimeNow().year, 2024);
}

} // namespace
} // namespace cv9::platform
