// Table interpolation for the per-sample paths: the same result as the parameter curves'
// InterpolatePoints (segment ending at the first point, from the second on, whose x is at least t;
// the last y beyond the table), found by bisection instead of a linear walk.
#pragma once

#include "core/params/BreakpointTables.h"

#include <cstddef>
#include <span>

namespace cv9::dsp {

inline double lookupPoints(std::span<const ParamPoint> points, double t)
{
  const std::size_t n = points.size();
  if (!(t <= points[n - 1].x))
    return points[n - 1].y; // beyond the table, or NaN
  std::size_t lo = 1, hi = n - 1;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (points[mid].x >= t)
      hi = mid;
    else
      lo = mid + 1;
  }
  const ParamPoint& a = points[lo - 1];
  const ParamPoint& b = points[lo];
  return a.y + (t - a.x) / (b.x - a.x) * (b.y - a.y);
}

} // namespace cv9::dsp
