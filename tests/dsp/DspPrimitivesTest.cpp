// The DSP primitives shared by the engine and the rack.
#include "dsp/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cv9::dsp;

TEST(FastTanh, MatchesTanhClosely)
{
  EXPECT_NEAR(fastTanh(1.0), 0.76159416104, 1e-11);
  EXPECT_EQ(fastTanh(9.3), 1.0);
  EXPECT_EQ(fastTanh(-9.3), -1.0);
  EXPECT_EQ(fastTanh(0.0), 0.0);
  double previous = -1.0;
  for (double x = 0.0; x <= 9.2; x += 0.0005) {
    const double y = fastTanh(x);
    EXPECT_LE(std::fabs(y - std::tanh(x)), 2.1e-8) << "x=" << x;
    EXPECT_GE(y, previous) << "not monotonic at x=" << x;
    EXPECT_EQ(fastTanh(-x), -y);
    previous = y;
  }
  // The step where the approximation hands over to exactly 1.
  EXPECT_LT(1.0 - fastTanh(9.2), 2e-8);
}
