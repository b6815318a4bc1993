// The voice's own exp2, exp, log2, pow, pow10, sin and cos (about 1 ulp), written once over a lane
// type: `double` for the plain voice, LaneVec4.h and LaneVec8.h for the vector lanes.
#pragma once

// The lane types overload the same few primitives, and every lane performs exactly the scalar
// sequence of IEEE operations, so a voice rendered in vector lanes gives the plain voice's result
// bit for bit.

#include <bit>
#include <cmath>
#include <cstdint>

namespace cv9::dsp::lanemath {

// ---- Primitives for double (the vector lane types provide the same set) ----

inline double select(bool m, double a, double b) { return m ? a : b; }
inline bool any(bool m) { return m; }
inline double vabs(double x) { return std::fabs(x); }
inline double vfloor(double x) { return std::floor(x); }
inline double vsqrt(double x) { return std::sqrt(x); }
inline double gather(const double* base, double index) { return base[static_cast<int>(index)]; }
inline double lookup32(const double* row, double index) { return row[static_cast<int>(index)]; }

// 2^n for an integral n in -1022..1023.
inline double pow2n(double n)
{
  const std::uint64_t k = std::bit_cast<std::uint64_t>(n + 0x1.8p52) << 52;
  return std::bit_cast<double>(k + 0x3FF0000000000000ull);
}

// For a positive normal x: the unbiased exponent (as a double) and x's significand in [1, 2).
inline double splitExponent(double x, double& significand)
{
  const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
  significand = std::bit_cast<double>((b & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  return static_cast<double>(static_cast<std::int64_t>(b >> 52)) - 1023.0;
}

// Lane types whose table lookups are gathers search short tables by counting instead of bisection.
template <class V>
inline constexpr bool kPreferCountingSearch = false;

// ---- Shared building blocks (every step is a plain operation or a primitive) ----

// Nearest integer (ties to even) of |x| < 2^51.
template <class V>
inline V roundNearest(V x)
{
  const V magic = V(0x1.8p52);
  return (x + magic) - magic;
}

// a*b as hi + lo exactly (Veltkamp splitting; no fused multiply-add), for |a|, |b| below 2^996.
template <class V>
inline void twoProduct(V a, V b, V& hi, V& lo)
{
  const V split = V(134217729.0);
  const V ca = split * a;
  const V ah = ca - (ca - a);
  const V al = a - ah;
  const V cb = split * b;
  const V bh = cb - (cb - b);
  const V bl = b - bh;
  hi = a * b;
  lo = (((ah * bh - hi) + ah * bl) + al * bh) + al * bl;
}

// 2^r for |r| <= 0.5: Taylor series of e^(r ln 2).
template <class V>
inline V exp2Core(V r)
{
  V p = V(1.3691488853904128e-12);
  p = p * r + V(2.5678435993488206e-11);
  p = p * r + V(4.4455382718708116e-10);
  p = p * r + V(7.054911620801123e-09);
  p = p * r + V(1.01780860092397e-07);
  p = p * r + V(1.321548679014431e-06);
  p = p * r + V(1.5252733804059841e-05);
  p = p * r + V(0.0001540353039338161);
  p = p * r + V(0.0013333558146428443);
  p = p * r + V(0.009618129107628477);
  p = p * r + V(0.05550410866482158);
  p = p * r + V(0.24022650695910072);
  p = p * r + V(0.6931471805599453);
  return p * r + V(1.0);
}

// e^r for |r| <= 0.35: Taylor series.
template <class V>
inline V expCore(V r)
{
  V p = V(1.6059043836821613e-10);
  p = p * r + V(2.08767569878681e-09);
  p = p * r + V(2.505210838544172e-08);
  p = p * r + V(2.755731922398589e-07);
  p = p * r + V(2.7557319223985893e-06);
  p = p * r + V(2.48015873015873e-05);
  p = p * r + V(0.0001984126984126984);
  p = p * r + V(0.001388888888888889);
  p = p * r + V(0.008333333333333333);
  p = p * r + V(0.041666666666666664);
  p = p * r + V(0.16666666666666666);
  p = p * r + V(0.5);
  p = p * r + V(1.0);
  return p * r + V(1.0);
}

// p * 2^n for an integral n, splitting the scale so that huge and subnormal results come out right.
template <class V>
inline V scaleByPowerOfTwo(V p, V n)
{
  const V n1 = roundNearest(n * V(0.5));
  return p * pow2n(n1) * pow2n(n - n1);
}

// Special values of the exponentials: NaN stays NaN, overflow gives +inf, underflow 0.
template <class V>
inline V finishExponential(V x, V result, V overflowAbove, V underflowBelow)
{
  result = select(x > overflowAbove, V(HUGE_VAL), result);
  result = select(x < underflowBelow, V(0.0), result);
  return select(x != x, x, result);
}

// ---- The functions ----

template <class V>
inline V exp2(V x)
{
  // Inside this range the clamps and special cases change nothing and one scaling is exact.
  if (!any(!(vabs(x) < V(1000.0)))) {
    const V n = roundNearest(x);
    return exp2Core(x - n) * pow2n(n);
  }
  const V c = select(x > V(1100.0), V(1100.0), select(x < V(-1100.0), V(-1100.0), x));
  const V n = roundNearest(c);
  const V result = scaleByPowerOfTwo(exp2Core(c - n), n);
  return finishExponential(x, result, V(1024.0), V(-1075.0));
}

template <class V>
inline V exp(V x)
{
  const V c = select(x > V(760.0), V(760.0), select(x < V(-760.0), V(-760.0), x));
  const V n = roundNearest(c * V(1.4426950408889634));
  // ln 2 in two parts; n times the first is exact.
  const V r = (c - n * V(0.6931471803691238)) - n * V(1.9082149292705877e-10);
  const V result = scaleByPowerOfTwo(expCore(r), n);
  return finishExponential(x, result, V(709.8), V(-745.2));
}

// log(1 + f) - f for the reduced argument, |f| <= 0.42 (f = significand - 1).
template <class V>
inline V log1pCorrection(V f)
{
  const V s = f / (V(2.0) + f);
  const V z = s * s;
  V r = V(2.0 / 25.0);
  r = r * z + V(2.0 / 23.0);
  r = r * z + V(2.0 / 21.0);
  r = r * z + V(2.0 / 19.0);
  r = r * z + V(2.0 / 17.0);
  r = r * z + V(2.0 / 15.0);
  r = r * z + V(2.0 / 13.0);
  r = r * z + V(2.0 / 11.0);
  r = r * z + V(2.0 / 9.0);
  r = r * z + V(2.0 / 7.0);
  r = r * z + V(2.0 / 5.0);
  r = r * z + V(2.0 / 3.0);
  r = r * z;
  const V hfsq = V(0.5) * f * f;
  return -(hfsq - s * (hfsq + r));
}

// log2(x) = e + (f + c) * log2(e), with f exact and c small, for a positive finite x; e and f
// come from the significand taken into [sqrt(1/2), sqrt(2)). Subnormals are scaled up first.
template <class V>
inline void log2Parts(V x, V& e, V& f, V& c)
{
  const auto tiny = x < V(0x1p-1022);
  const V xs = select(tiny, x * V(0x1p54), x);
  V m;
  e = splitExponent(xs, m);
  e = select(tiny, e - V(54.0), e);
  const auto high = m > V(1.4142135623730951);
  m = select(high, m * V(0.5), m);
  e = select(high, e + V(1.0), e);
  f = m - V(1.0);
  c = log1pCorrection(f);
}

// Special values of the logarithm: log2(0) = -inf, negative or NaN gives NaN, log2(inf) = inf.
template <class V>
inline V finishLogarithm(V x, V result)
{
  result = select(x == V(0.0), V(-HUGE_VAL), result);
  result = select(x == V(HUGE_VAL), x, result);
  return select(x < V(0.0), V(NAN), select(x != x, x, result));
}

template <class V>
inline V log2(V x)
{
  V e, f, c;
  log2Parts(select(x > V(0.0), x, V(1.0)), e, f, c);
  const V log2e = V(1.4426950408889634);
  const V result = e + (f * log2e + (c * log2e + f * V(2.0355273740931033e-17)));
  return finishLogarithm(x, result);
}

// x^y for x > 0 (and x = 0 with y > 0), as 2^(y log2 x) with log2 x carried in two parts.
template <class V>
inline V pow(V x, V y)
{
  V e, f, c;
  log2Parts(select(x > V(0.0), x, V(1.0)), e, f, c);
  const V log2e = V(1.4426950408889634);
  V fh, fl;
  twoProduct(f, log2e, fh, fl);
  // l = e + fh + t, summed as hi + lo: |t| < |fh| < 1 <= |e| unless e is 0.
  const V t = c * log2e + (f * V(2.0355273740931033e-17) + fl);
  const V s = fh + t;
  const V sl = (fh - s) + t;
  const V lh = e + s;
  const V ll = ((e - lh) + s) + sl;
  V ph, pl;
  twoProduct(lh, y, ph, pl);
  pl = pl + ll * y;
  const V big = select(ph > V(1100.0), V(1100.0), select(ph < V(-1100.0), V(-1100.0), ph));
  const V n = roundNearest(big);
  const V r = (big - n) + pl;
  V result = scaleByPowerOfTwo(exp2Core(r), n);
  result = finishExponential(ph, result, V(1024.0), V(-1075.0));
  result = select(x == V(0.0), select(y > V(0.0), V(0.0), V(HUGE_VAL)), result);
  result = select(x < V(0.0), V(NAN), result);
  result = select(y == V(0.0), V(1.0), result);
  return select(x != x, x, select(y != y, y, result));
}

// 10^y as 2^(y log2 10), the product carried in two parts (cheaper than pow for the same accuracy).
template <class V>
inline V pow10(V y)
{
  V ph, pl;
  twoProduct(y, V(3.321928094887362), ph, pl);
  pl = pl + y * V(1.661617516973592e-16);
  const V big = select(ph > V(1100.0), V(1100.0), select(ph < V(-1100.0), V(-1100.0), ph));
  const V n = roundNearest(big);
  const V result = scaleByPowerOfTwo(exp2Core((big - n) + pl), n);
  return select(y != y, y, finishExponential(ph, result, V(1024.0), V(-1075.0)));
}

// sin and cos of the reduced argument |r| <= pi/4.
template <class V>
inline V sinCore(V r)
{
  const V z = r * r;
  V p = V(2.8114572543455206e-15);
  p = p * z + V(-7.647163731819816e-13);
  p = p * z + V(1.6059043836821613e-10);
  p = p * z + V(-2.505210838544172e-08);
  p = p * z + V(2.7557319223985893e-06);
  p = p * z + V(-0.0001984126984126984);
  p = p * z + V(0.008333333333333333);
  p = p * z + V(-0.16666666666666666);
  return r + r * z * p;
}

template <class V>
inline V cosCore(V r)
{
  const V z = r * r;
  V p = V(-1.5619206968586225e-16);
  p = p * z + V(4.779477332387385e-14);
  p = p * z + V(-1.1470745597729725e-11);
  p = p * z + V(2.08767569878681e-09);
  p = p * z + V(-2.755731922398589e-07);
  p = p * z + V(2.48015873015873e-05);
  p = p * z + V(-0.001388888888888889);
  p = p * z + V(0.041666666666666664);
  return V(1.0) - V(0.5) * z + z * z * p;
}

// sin (quarterShift 0) or cos (quarterShift 1) of x, reduced by multiples of pi/2 in three parts
// (accurate for |x| up to about 1e5; the voice feeds phases below 2 pi).
template <class V>
inline V sinCos(V x, double quarterShift)
{
  const V k = roundNearest(x * V(0.6366197723675814));
  const V r = ((x - k * V(1.570796325802803)) - k * V(9.920935791635221e-10)) - k * V(5.170182981794105e-19);
  // Quadrant q = (k + shift) mod 4.
  const V q0 = k + V(quarterShift);
  const V q = q0 - vfloor(q0 * V(0.25)) * V(4.0);
  const auto useCos = (q == V(1.0)) | (q == V(3.0));
  const auto negate = q >= V(2.0);
  const V value = select(useCos, cosCore(r), sinCore(r));
  const V result = select(negate, -value, value);
  return select(vabs(x) == V(HUGE_VAL), V(NAN), result);
}

template <class V>
inline V sin(V x)
{
  return sinCos(x, 0.0);
}

template <class V>
inline V cos(V x)
{
  return sinCos(x, 1.0);
}

} // namespace cv9::dsp::lanemath
