// Byte <-> normalized value converters of the MKS-80 parameters.
#include "midi/mks/MksConverters.h"

#include <algorithm>

namespace cv9::mks {
namespace {

// The integer part of y + 0.5; only called with 0 < x < 1, so y is small and positive.
int roundHalfUp(double y) { return static_cast<int>(y + 0.5); }

// n = clamp(round(steps * x), 0, steps), with the ends taken before any arithmetic.
// Written as !(x > 0) so that a NaN counts as the lowest value instead of reaching the cast.
int stepOf(double x, int steps)
{
  if (!(x > 0.0))
    return 0;
  if (x >= 1.0)
    return steps;
  return std::clamp(roundHalfUp(steps * x), 0, steps);
}

} // namespace

double decodePercent(std::uint8_t b) { return std::min(b / 100.0, 1.0); }
std::uint8_t encodePercent(double x) { return static_cast<std::uint8_t>(stepOf(x, 100)); }

double decodeFourStepReversed(std::uint8_t b) { return (3 - (b % 4)) / 3.0; }
std::uint8_t encodeFourStepReversed(double x) { return static_cast<std::uint8_t>(3 - stepOf(x, 3)); }

double decodeThreeStepReversed(std::uint8_t b)
{
  switch (b % 4) {
  case 0:
    return 1.0;
  case 1:
    return 0.5;
  default:
    return 0.0;
  }
}
std::uint8_t encodeThreeStepReversed(double x) { return static_cast<std::uint8_t>(2 - stepOf(x, 2)); }

double decodeSwitchReversed(std::uint8_t b) { return (b % 2 == 0) ? 1.0 : 0.0; }
std::uint8_t encodeSwitchReversed(double x) { return stepOf(x, 1) == 0 ? 1 : 0; }

double decodeLfoWave(std::uint8_t b)
{
  static constexpr double kValues[4] = {1.0, 0.75, 0.25, 0.0};
  return kValues[b % 4];
}
std::uint8_t encodeLfoWave(double x)
{
  static constexpr std::uint8_t kBytes[5] = {3, 2, 2, 1, 0};
  return kBytes[stepOf(x, 4)];
}

double decodeSyncMode(std::uint8_t b)
{
  static constexpr double kValues[4] = {1.0, 0.0, 0.5, 0.0};
  return kValues[b % 4];
}
std::uint8_t encodeSyncMode(double x)
{
  static constexpr std::uint8_t kBytes[3] = {1, 2, 0};
  return kBytes[stepOf(x, 2)];
}

double decodeVco1Range(std::uint8_t b)
{
  const int n = b >= 36 ? (b - 30) / 12 : 0;
  return std::clamp(n, 0, 4) / 4.0;
}
std::uint8_t encodeVco1Range(double x) { return static_cast<std::uint8_t>(12 * (stepOf(x, 4) + 3)); }

double decodeVco2Range(std::uint8_t b)
{
  if (b == 0)
    return 0.0;
  if (b >= 100)
    return 1.0;
  const int n = b >= 36 ? (b - 30) / 12 : 0;
  return n > 4 ? 5.0 / 6.0 : (n + 1) / 6.0;
}
std::uint8_t encodeVco2Range(double x)
{
  const int n = stepOf(x, 6);
  if (n == 0)
    return 0;
  if (n == 6)
    return 100;
  return static_cast<std::uint8_t>(12 * (n + 2));
}

double decodeKeyMode(std::uint8_t b)
{
  static constexpr double kValues[4] = {1.0, 2.0 / 3.0, 1.0 / 3.0, 0.0};
  return kValues[b % 4];
}

double decodeSplitPoint(std::uint8_t b)
{
  if (b <= 20)
    return 0.0;
  return (std::min<int>(b, 108) - 21) / 87.0;
}
std::uint8_t encodeSplitPoint(double x) { return static_cast<std::uint8_t>(21 + stepOf(x, 87)); }

double decodeFiveStep(std::uint8_t b) { return std::min<int>(b, 4) / 4.0; }
std::uint8_t encodeFiveStep(double x) { return static_cast<std::uint8_t>(stepOf(x, 4)); }

// Hold decodes like the three-step switches; only its encoder differs.
double decodeHoldMode(std::uint8_t b) { return decodeThreeStepReversed(b); }
std::uint8_t encodeHoldMode(double x)
{
  static constexpr std::uint8_t kBytes[3] = {2, 1, 0};
  return kBytes[stepOf(x, 2)];
}

} // namespace cv9::mks
