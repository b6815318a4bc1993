// The controller-7 volume table and its linear interpolation.
#include "core/plugin/PerfVolumeCurve.h"

#include <algorithm>
#include <array>

namespace cv9 {

namespace {
// A measured table point: x is the controller position, y the gain there.
struct Point {
  double x, y;
};
// Two neighbouring points (105 and 110) share a gain: a flat stretch, as measured.
constexpr std::array<Point, 19> kPoints = {{{0, 0.002039},
                                            {5, 0.003852},
                                            {10, 0.011373},
                                            {20, 0.034703},
                                            {30, 0.086487},
                                            {40, 0.143969},
                                            {50, 0.216561},
                                            {60, 0.294219},
                                            {70, 0.36057},
                                            {80, 0.489801},
                                            {90, 0.600745},
                                            {95, 0.664997},
                                            {100, 0.736326},
                                            {105, 0.815277},
                                            {110, 0.815277},
                                            {115, 0.903358},
                                            {120, 1.0},
                                            {125, 1.0},
                                            {127, 1.0}}};
} // namespace

// Finds the first point whose x is at or above u and interpolates on the segment ending there; u =
// 45 falls on 40..50, giving 0.143969 + 0.5 × (0.216561 − 0.143969) ≈ 0.180265.
double PerfVolumeCurve(double u)
{
  // Starting at 1 keeps i − 1 valid; u at or below 0 lands on the first segment and is extended
  // along its line.
  for (std::size_t i = 1; i < kPoints.size(); ++i) {
    if (u <= kPoints[i].x) {
      const Point& a = kPoints[i - 1];
      const Point& b = kPoints[i];
      const double g = a.y + (u - a.x) / (b.x - a.x) * (b.y - a.y);
      // The clamp keeps a line extended below 0 from going negative, as at u = −10.
      return std::clamp(g, 0.0, 1.0);
    }
  }
  // u above 127 gets the top gain.
  return 1.0;
}

} // namespace cv9
