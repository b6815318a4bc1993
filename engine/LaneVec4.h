// Four voices' doubles in one AVX2 register, with the operators and primitives the lane-generic
// voice code and LaneMath.h use. Only for sources compiled for AVX2.
#pragma once

#include "engine/LaneMath.h"

#include <immintrin.h>

namespace cv9::dsp::simd {

// Each lane's flag is all ones or all zeros in a 64-bit lane of a double register. This is the
// form the comparisons produce, and blendv and movemask read its sign bit.
struct Mask4 {
  __m256d m;
};

inline Mask4 operator&(Mask4 a, Mask4 b) { return {_mm256_and_pd(a.m, b.m)}; }
inline Mask4 operator|(Mask4 a, Mask4 b) { return {_mm256_or_pd(a.m, b.m)}; }
// XOR with all ones flips every bit, so each lane stays either all ones or all zeros.
inline Mask4 operator!(Mask4 a) { return {_mm256_xor_pd(a.m, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)))}; }
inline bool any(Mask4 a) { return _mm256_movemask_pd(a.m) != 0; }
// Takes each lane's sign bit, lane 0 in bit 0. For example, lanes true, false, true, false give 5.
inline int bits(Mask4 a) { return _mm256_movemask_pd(a.m); }

struct Vec4 {
  static constexpr int kWidth = 4;
  using Mask = Mask4;
  __m256d v;
  Vec4() = default;
  Vec4(double x) : v(_mm256_set1_pd(x)) {}
  explicit Vec4(__m256d x) : v(x) {}
  // Aligned load and store: p must be 32-byte aligned.
  static Vec4 load(const double* p) { return Vec4(_mm256_load_pd(p)); }
  void store(double* p) const { _mm256_store_pd(p, v); }
  // _mm256_set_epi64x lists the highest lane first, so lane i holds bit 2^i. ANDing b with it and
  // comparing for equality makes a set bit all ones. For example, b = 5 gives hits 1, 0, 4, 0, so
  // lanes 0 and 2 are true.
  static Mask maskFromBits(int b)
  {
    const __m256i lanes = _mm256_set_epi64x(8, 4, 2, 1);
    const __m256i hit = _mm256_and_si256(_mm256_set1_epi64x(b), lanes);
    return {_mm256_castsi256_pd(_mm256_cmpeq_epi64(hit, lanes))};
  }
};

inline Vec4 operator+(Vec4 a, Vec4 b) { return Vec4(_mm256_add_pd(a.v, b.v)); }
inline Vec4 operator-(Vec4 a, Vec4 b) { return Vec4(_mm256_sub_pd(a.v, b.v)); }
inline Vec4 operator*(Vec4 a, Vec4 b) { return Vec4(_mm256_mul_pd(a.v, b.v)); }
inline Vec4 operator/(Vec4 a, Vec4 b) { return Vec4(_mm256_div_pd(a.v, b.v)); }
// XOR with -0.0 flips only the sign bit, so 0.0 becomes -0.0, as scalar negation does.
inline Vec4 operator-(Vec4 a) { return Vec4(_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))); }
inline Mask4 operator<(Vec4 a, Vec4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
inline Mask4 operator<=(Vec4 a, Vec4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)}; }
inline Mask4 operator>(Vec4 a, Vec4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
inline Mask4 operator>=(Vec4 a, Vec4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)}; }
inline Mask4 operator==(Vec4 a, Vec4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
// The unordered compare makes NaN != NaN true, matching the scalar x != x test LaneMath.h uses to
// find NaNs. The other comparisons are ordered and false on NaN, like their scalar forms.
inline Mask4 operator!=(Vec4 a, Vec4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)}; }

// Takes a where the mask lane's sign bit is set, else b.
inline Vec4 select(Mask4 m, Vec4 a, Vec4 b) { return Vec4(_mm256_blendv_pd(b.v, a.v, m.m)); }
inline Vec4 vabs(Vec4 a) { return Vec4(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)); }
inline Vec4 vfloor(Vec4 a) { return Vec4(_mm256_floor_pd(a.v)); }
inline Vec4 vsqrt(Vec4 a) { return Vec4(_mm256_sqrt_pd(a.v)); }

inline Vec4 pow2n(Vec4 n)
{
  // Adding 1.5 * 2^52 leaves the integer n in the low significand bits. Shifting left by 52 moves
  // it into the exponent field, and adding 0x3FF << 52 applies the bias. For example, n = 3 gives
  // exponent 1026, that is 8.0.
  const __m256i k = _mm256_slli_epi64(_mm256_castpd_si256(_mm256_add_pd(n.v, _mm256_set1_pd(0x1.8p52))), 52);
  return Vec4(_mm256_castsi256_pd(_mm256_add_epi64(k, _mm256_set1_epi64x(0x3FF0000000000000ll))));
}

inline Vec4 splitExponent(Vec4 x, Vec4& significand)
{
  const __m256i b = _mm256_castpd_si256(x.v);
  // Keeps the 52 significand bits under the exponent of 1.0, giving a value in [1, 2).
  significand = Vec4(_mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(b, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                                         _mm256_set1_epi64x(0x3FF0000000000000ll))));
  // The biased exponent (11 bits) through the same magic-number trick as pow2n, in reverse.
  const __m256i e = _mm256_srli_epi64(b, 52);
  // The exponent bits ORed under 2^52 give 2^52 + e exactly, and subtracting 2^52 leaves e as a
  // double. For example, x = 8.0 gives 1026, then 3 after the bias. This is right only for
  // positive x, since the sign bit would land in bit 11.
  const __m256d ed = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(e, _mm256_castpd_si256(_mm256_set1_pd(0x1p52)))),
                                   _mm256_set1_pd(0x1p52));
  return Vec4(_mm256_sub_pd(ed, _mm256_set1_pd(1023.0)));
}

// base[index] per lane; index holds small non-negative integers.
inline Vec4 gather(const double* base, Vec4 index)
{
  // An all-ones mask makes every lane load, so the zero source is never used.
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  // Indices are truncated to 32-bit integers and scaled by 8 bytes per double.
  return Vec4(_mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, _mm256_cvttpd_epi32(index.v), all, 8));
}

// A row lookup is a plain gather on this lane type.
inline Vec4 lookup32(const double* row, Vec4 index) { return gather(row, index); }

} // namespace cv9::dsp::simd

namespace cv9::dsp::lanemath {
// Makes the table searches count over short tables for Vec4 instead of bisecting.
template <>
inline constexpr bool kPreferCountingSearch<simd::Vec4> = true;
} // namespace cv9::dsp::lanemath
