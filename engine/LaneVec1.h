// One voice's double as a lane type of width 1, with the operators and primitives the lane-generic
// voice code and LaneMath.h use: the voice kernel's scalar form, for processors without AVX2.
#pragma once

#include "engine/LaneMath.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace cv9::dsp::simd {

// One lane's flag as a plain bool. Comparisons produce it; select, any, bits and the mask
// operators consume it.
struct Mask1 {
  bool m;
};

inline Mask1 operator&(Mask1 a, Mask1 b) { return {a.m && b.m}; }
inline Mask1 operator|(Mask1 a, Mask1 b) { return {a.m || b.m}; }
inline Mask1 operator!(Mask1 a) { return {!a.m}; }
inline bool any(Mask1 a) { return a.m; }
// Lane 0's flag as bit 0, the layout maskFromBits reads back, and it only looks at that bit.
inline int bits(Mask1 a) { return a.m ? 1 : 0; }

struct Vec1 {
  static constexpr int kWidth = 1;
  using Mask = Mask1;
  double v;
  Vec1() = default;
  Vec1(double x) : v(x) {}
  // Load and store move a single double, so no alignment beyond that of a double is needed.
  static Vec1 load(const double* p) { return Vec1(*p); }
  void store(double* p) const { *p = v; }
  static Mask maskFromBits(int b) { return {(b & 1) != 0}; }
};

inline Vec1 operator+(Vec1 a, Vec1 b) { return Vec1(a.v + b.v); }
inline Vec1 operator-(Vec1 a, Vec1 b) { return Vec1(a.v - b.v); }
inline Vec1 operator*(Vec1 a, Vec1 b) { return Vec1(a.v * b.v); }
inline Vec1 operator/(Vec1 a, Vec1 b) { return Vec1(a.v / b.v); }
inline Vec1 operator-(Vec1 a) { return Vec1(-a.v); }
inline Mask1 operator<(Vec1 a, Vec1 b) { return {a.v < b.v}; }
inline Mask1 operator<=(Vec1 a, Vec1 b) { return {a.v <= b.v}; }
inline Mask1 operator>(Vec1 a, Vec1 b) { return {a.v > b.v}; }
inline Mask1 operator>=(Vec1 a, Vec1 b) { return {a.v >= b.v}; }
inline Mask1 operator==(Vec1 a, Vec1 b) { return {a.v == b.v}; }
inline Mask1 operator!=(Vec1 a, Vec1 b) { return {a.v != b.v}; }

// Returns a whole when the flag is set, else b.
inline Vec1 select(Mask1 m, Vec1 a, Vec1 b) { return m.m ? a : b; }
inline Vec1 vabs(Vec1 a) { return Vec1(std::fabs(a.v)); }
inline Vec1 vfloor(Vec1 a) { return Vec1(std::floor(a.v)); }
inline Vec1 vsqrt(Vec1 a) { return Vec1(std::sqrt(a.v)); }
// Forwards to the scalar lanemath::pow2n so that this lane type gives exactly the plain voice's
// result; n must be an integral value in -1022..1023.
inline Vec1 pow2n(Vec1 n) { return Vec1(lanemath::pow2n(n.v)); }

// Wraps the scalar splitExponent for a positive normal x. For example, x = 6.0 gives 2 with a
// significand of 1.5.
inline Vec1 splitExponent(Vec1 x, Vec1& significand)
{
  double s = 0.0;
  const double e = lanemath::splitExponent(x.v, s);
  significand = Vec1(s);
  return Vec1(e);
}

// Truncates index toward zero and reads one element, so index must hold a non-negative integer
// inside the table.
inline Vec1 gather(const double* base, Vec1 index) { return Vec1(base[static_cast<int>(index.v)]); }
inline Vec1 lookup32(const double* row, Vec1 index) { return Vec1(row[static_cast<int>(index.v)]); }

} // namespace cv9::dsp::simd
