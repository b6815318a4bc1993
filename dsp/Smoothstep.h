// Smoothstep x*x*(3 - 2x) on an argument clamped to 0..1, the easing used across the engine.
#pragma once

#include <algorithm>

namespace cv9::dsp {

inline double smoothstep(double x)
{
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

} // namespace cv9::dsp
