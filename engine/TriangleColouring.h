// The triangle's colouring harmonics over a lane type (`double` for the oscillator, the vector lane
// types for the voice kernel): the Chebyshev rows, the cosine of the phase, the degree-14
// polynomial in it and the gain that fades a harmonic out near half the rate.
#pragma once

#include "engine/LaneCurves.h"

#include <array>
#include <cstddef>

namespace cv9::dsp {

// Weights of the triangle's colouring harmonics 2..14.
inline constexpr std::array<double, 13> kTriangleColourWeights = {
    0.0236, -0.03, 0.0098, -0.012, 0.0052, -0.0057, 0.003, -0.0034, 0.0022, -0.0023, 0.0015, -0.00145, 0.00095};

// Chebyshev polynomials T_0..T_14 as coefficient rows (powers 0..14 of cos); integers, so exact.
struct ChebyshevTable {
  double rows[15][15] = {};
  constexpr ChebyshevTable()
  {
    rows[0][0] = 1.0;
    rows[1][1] = 1.0;
    for (int k = 2; k < 15; ++k)
      for (int j = 0; j < 15; ++j)
        rows[k][j] = (j > 0 ? 2.0 * rows[k - 1][j - 1] : 0.0) - rows[k - 2][j];
  }
};
inline constexpr ChebyshevTable kChebyshev{};

namespace colouring {

using lanemath::select;

// cos(2 pi p) as minus the Taylor series of cos around the half cycle, through the 20th power,
// evaluated in Estrin's scheme (short dependency chains; the sum agrees with Horner's to rounding).
template <class T>
inline T cosine(T p)
{
  const T x = T(6.283185307179586) * (p - T(0.5));
  const T y = x * x;
  const T y2 = y * y;
  const T y4 = y2 * y2;
  const T y8 = y4 * y4;
  const T p01 = T(1.0) + T(-1.0 / 2.0) * y, p23 = T(1.0 / 24.0) + T(-1.0 / 720.0) * y;
  const T p45 = T(1.0 / 40320.0) + T(-1.0 / 3628800.0) * y;
  const T p67 = T(1.0 / 479001600.0) + T(-1.0 / 87178291200.0) * y;
  const T p89 = T(1.0 / 20922789888000.0) + T(-1.0 / 6402373705728000.0) * y;
  const T low = (p01 + p23 * y2) + (p45 + p67 * y2) * y4;
  const T high = p89 + T(1.0 / 2432902008176640000.0) * y2;
  return -(low + high * y8);
}

// The degree-14 polynomial with coefficients a[0..14] at c, Estrin's scheme.
template <class T, class A>
inline T polynomial(const A& a, T c)
{
  const T c2 = c * c;
  const T c4 = c2 * c2;
  const T c8 = c4 * c4;
  const T q0 = (T(a[0]) + T(a[1]) * c) + (T(a[2]) + T(a[3]) * c) * c2;
  const T q1 = (T(a[4]) + T(a[5]) * c) + (T(a[6]) + T(a[7]) * c) * c2;
  const T q2 = (T(a[8]) + T(a[9]) * c) + (T(a[10]) + T(a[11]) * c) * c2;
  const T q3 = (T(a[12]) + T(a[13]) * c) + T(a[14]) * c2;
  return (q0 + q1 * c4) + (q2 + q3 * c4) * c8;
}

// Gain of a harmonic at f cycles per sample: 1 up to 0.38, 0 from 0.47, a smoothstep between.
template <class T>
inline T harmonicGain(T f)
{
  const T x = lanemath::clampLike((f - T(0.38)) / T(0.09), T(0.0), T(1.0));
  const T faded = T(1.0) - x * x * (T(3.0) - T(2.0) * x);
  return select(f <= T(0.38), T(1.0), select(f >= T(0.47), T(0.0), faded));
}

// The 15 polynomial coefficients for increment magnitude dt: the sum over the harmonics of
// weight * gain * Chebyshev row (a harmonic whose weight times gain is 0 adds nothing). Returns
// whether any gain is above 0.
template <class T>
inline auto coefficients(T dt, T (&out)[15])
{
  for (T& x : out)
    x = T(0.0);
  auto active = T(0.0) > T(1.0);
  for (int k = 2; k <= 14; ++k) {
    const T gain = harmonicGain(T(static_cast<double>(k)) * dt);
    active = active | (gain > T(0.0));
    const T w = T(kTriangleColourWeights[static_cast<std::size_t>(k - 2)]) * gain;
    for (int j = 0; j <= k; ++j)
      out[j] = out[j] + w * T(kChebyshev.rows[k][j]);
  }
  return active;
}

// The colouring at c = cos(2 pi p) for increment magnitude dt straight from the Chebyshev
// recurrence (for increments that change every sample: the same sum as the polynomial with the
// coefficients for dt, without building them).
template <class T>
inline T direct(T c, T dt)
{
  T previous = T(1.0), current = c, sum = T(0.0);
  for (int k = 2; k <= 14; ++k) {
    const T next = T(2.0) * c * current - previous;
    previous = current;
    current = next;
    sum = sum + T(kTriangleColourWeights[static_cast<std::size_t>(k - 2)]) *
                    harmonicGain(T(static_cast<double>(k)) * dt) * current;
  }
  return sum;
}

// The coefficients with every gain at 1.
inline constexpr std::array<double, 15> kFullColour = [] {
  std::array<double, 15> c{};
  for (int k = 2; k <= 14; ++k)
    for (int j = 0; j <= k; ++j)
      c[static_cast<std::size_t>(j)] += kTriangleColourWeights[static_cast<std::size_t>(k - 2)] * kChebyshev.rows[k][j];
  return c;
}();

} // namespace colouring
} // namespace cv9::dsp
