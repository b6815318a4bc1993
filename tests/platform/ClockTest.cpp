// The manual test clock and the switch back to the steady clock.
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace cv9::platform {
namespace {

TEST(Clock, ManualClockIsSetAndAdvancedUntilSwitchedBack)
{
  test::SetSteadyMs(1000);
  EXPECT_EQ(SteadyMs(), 1000);
  EXPECT_EQ(SteadyMs(), 1000) << "the manual clock must not move by itself";
  test::AdvanceSteadyMs(20);
  EXPECT_EQ(SteadyMs(), 1020);
  test::SetSteadyMs(-5);
  EXPECT_EQ(SteadyMs(), -5);

  test::UseRealSteadyClock();
  const std::int64_t a = SteadyMs();
  const std::int64_t b = SteadyMs();
  EXPECT_GT(a, 0);
  EXPECT_GE(b, a);
}

} // namespace
} // namespace cv9::platform
