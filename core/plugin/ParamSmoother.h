// One-pole smoothing of the output-stage gains, and the balance law that mixes the two tones.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace cv9 {

// The target may be written by any thread; current and coefficient belong to the audio thread
// (and to OnReset, which runs outside blocks).
struct ParamSmoother {
  double current = 0.0;
  std::atomic<double> target{0.0};
  double coefficient = 1.0;

  double Next()
  {
    const double t = target.load(std::memory_order_relaxed);
    if (current == t)
      return current;
    current += (t - current) * coefficient;
    if (std::fabs(t - current) <= (std::fabs(t) + 1.0) * 1e-9)
      current = t;
    return current;
  }

  void Snap(double value)
  {
    target.store(value, std::memory_order_relaxed);
    current = value;
  }
};

// (upper gain, lower gain) for balance b: the louder side stays at 1, so 0.5 plays both fully.
inline std::pair<double, double> BalanceGains(double b)
{
  const double m = std::max(b, 1.0 - b);
  if (m > 1e-9)
    return {b / m, (1.0 - b) / m};
  return {1.0, 1.0};
}

} // namespace cv9
