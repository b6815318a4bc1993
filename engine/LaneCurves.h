// Table lookups and the cutoff curve over a lane type, so that the plain voice and the vector lanes
// search and interpolate their breakpoint tables with the same operations.
#pragma once

#include "params/BreakpointTables.h"
#include "engine/LaneMath.h"

#include <array>
#include <cstddef>

namespace cv9::dsp::lanemath {

// std::clamp's choices, written as selects (the same result for every input, NaN included).
template <class V>
inline V clampLike(V v, V lo, V hi)
{
  return select(v < lo, lo, select(hi < v, hi, v));
}

// std::max(a, b) and std::min(a, b).
template <class V>
inline V maxLike(V a, V b)
{
  return select(a < b, b, a);
}

template <class V>
inline V minLike(V a, V b)
{
  return select(b < a, b, a);
}

// A breakpoint table split into rows of x and y, padded to 32 entries with the last point, for
// lookups by lane.
struct LaneTable {
  double x[32] = {};
  double y[32] = {};
  int size = 0;
};

template <std::size_t N>
constexpr LaneTable makeLaneTable(const std::array<ParamPoint, N>& points)
{
  static_assert(N >= 2 && N <= 32);
  LaneTable t;
  t.size = static_cast<int>(N);
  for (std::size_t i = 0; i < 32; ++i) {
    const ParamPoint& p = points[i < N ? i : N - 1];
    t.x[i] = p.x;
    t.y[i] = p.y;
  }
  return t;
}

// The segment end of t: the first point from the second on whose x reaches t, by the bisection
// of FirstPointReachingSorted (steps depend only on the table's size).
template <class V>
inline V segmentEnd(const LaneTable& table, V t)
{
  if constexpr (kPreferCountingSearch<V>) {
    // The same index: one more for every point from the second to the one before last below t.
    V end = V(1.0);
    for (int j = 1; j < table.size - 1; ++j)
      end = select(V(table.x[j]) < t, end + V(1.0), end);
    return end;
  }
  V base = V(1.0);
  for (int len = table.size - 1; len > 1;) {
    const int half = len / 2;
    const V x = lookup32(table.x, base + V(static_cast<double>(half - 1)));
    base = select(x < t, base + V(static_cast<double>(half)), base);
    len -= half;
  }
  return base;
}

// The interpolated value in the segment ending at end; the last y where no point reaches t.
template <class V>
inline V segmentValue(const LaneTable& table, V end, V t)
{
  const V ax = lookup32(table.x, end - V(1.0));
  const V bx = lookup32(table.x, end);
  const V ay = lookup32(table.y, end - V(1.0));
  const V by = lookup32(table.y, end);
  const V f = (t - ax) / (bx - ax);
  const double lastX = table.x[table.size - 1];
  const double lastY = table.y[table.size - 1];
  return select(!(V(lastX) >= t), V(lastY), ay + f * (by - ay));
}

template <class V>
inline V tableAt(const LaneTable& table, V t)
{
  return segmentValue(table, segmentEnd(table, t), t);
}

// segmentEnd from an estimated end, checked on every lane (the bisection where it is wrong).
template <class V>
inline V segmentEndFrom(const LaneTable& table, V t, V guess)
{
  // A guess outside 1 .. size - 1 (or NaN) starts at 1.
  const V end = select((guess >= V(1.0)) & (guess <= V(table.size - 1)), guess, V(1.0));
  const V before = lookup32(table.x, end - V(1.0));
  const V at = lookup32(table.x, end);
  const auto found = ((end == V(1.0)) | (before < t)) & (at >= t);
  return any(!found) ? segmentEnd(table, t) : end;
}

template <class V>
inline V tableAtFrom(const LaneTable& table, V t, V guess)
{
  return segmentValue(table, segmentEndFrom(table, t, guess), t);
}

// Estimated segment ends for tables stepping by 0.005 up to 0.05 and by 0.05 above, and for
// tables stepping by 0.05 throughout (as the plain voice estimates them).
template <class V>
inline V fineThenCoarseGuess(V u)
{
  const V fine = vfloor(u * V(200.0)) + V(1.0);
  const V coarse = vfloor((u - V(0.05)) * V(20.0)) + V(11.0);
  return select(!(u > V(0.0)), V(1.0), select(u <= V(0.05), fine, select(u >= V(1.0), V(29.0), coarse)));
}

template <class V>
inline V twentiethsGuess(V u)
{
  return select(!(u > V(0.0)), V(1.0), select(u >= V(1.0), V(20.0), vfloor(u * V(20.0)) + V(1.0)));
}

// The cutoff table's points with log2 of their frequencies as y.
inline constexpr LaneTable kVcfCutoffLog2Lanes = [] {
  LaneTable t = makeLaneTable(kVcfCutoffPoints);
  for (std::size_t i = 0; i < 32; ++i)
    t.y[i] = kVcfCutoffLog2[i < kVcfCutoffLog2.size() ? i : kVcfCutoffLog2.size() - 1];
  return t;
}();

// The cutoff curve from a percentage of the knob's travel, between 5 Hz and 30 kHz: the segment
// whose end is the first point from the second on at or above the position, interpolated on log2
// of the frequency.
template <class V>
inline V cutoffFromPercent(V percent)
{
  const V t = V(100.0) * clampLike(percent / V(100.0), V(0.0), V(1.0));
  const LaneTable& table = kVcfCutoffLog2Lanes;
  // Points every 5 % from 15 % on: the estimate is the segment or next to it.
  const V guess = select(t <= V(15.0), V(1.0), vfloor((t - V(15.0)) * V(0.2)) + V(2.0));
  const V end = segmentEndFrom(table, t, guess);
  const V ax = lookup32(table.x, end - V(1.0));
  const V bx = lookup32(table.x, end);
  const V la = lookup32(table.y, end - V(1.0));
  const V lb = lookup32(table.y, end);
  const V f = (t - ax) / (bx - ax);
  const V hz = exp2(la + f * (lb - la));
  return clampLike(hz, V(5.0), V(30000.0));
}

// The breakpoint table with its columns swapped (y as the searched coordinate), for inverse lookups
// of tables whose y rises.
template <std::size_t N>
constexpr LaneTable makeInverseLaneTable(const std::array<ParamPoint, N>& points)
{
  LaneTable t = makeLaneTable(points);
  for (std::size_t i = 0; i < 32; ++i) {
    const double x = t.x[i];
    t.x[i] = t.y[i];
    t.y[i] = x;
  }
  return t;
}

// The cutoff table's frequencies as the searched coordinate, with the log2 of the frequencies and
// the knob positions alongside, for the position of a cutoff on the knob's travel.
inline constexpr LaneTable kVcfCutoffHzLanes = makeInverseLaneTable(kVcfCutoffPoints);

// Position in percent (0..100) of a cutoff in Hz on the cutoff knob's travel: 0 at or below 5 Hz,
// 100 at or above 30 kHz, otherwise interpolated on log2 of the frequency in the segment that ends
// at the first point whose frequency reaches hz (log2Hz = log2 of hz).
template <class V>
inline V cutoffPercent(V hz, V log2Hz)
{
  const LaneTable& table = kVcfCutoffHzLanes;
  const V end = segmentEnd(table, hz);
  const V la = lookup32(kVcfCutoffLog2Lanes.y, end - V(1.0));
  const V lb = lookup32(kVcfCutoffLog2Lanes.y, end);
  const V ax = lookup32(table.y, end - V(1.0));
  const V bx = lookup32(table.y, end);
  const V f = (log2Hz - la) / (lb - la);
  const V p = ax + f * (bx - ax);
  return select(hz <= V(table.x[0]), V(0.0), select(hz >= V(table.x[table.size - 1]), V(100.0), p));
}

} // namespace cv9::dsp::lanemath
