// Eight voices' doubles in one AVX-512 register, with the operators and primitives the lane-generic
// voice code and LaneMath.h use. Only for sources compiled for AVX-512 F, DQ and VL.
#pragma once

#include <immintrin.h>

namespace cv9::dsp::simd {

// One bit per lane in an AVX-512 mask register, lane i in bit i.
struct Mask8 {
  __mmask8 m;
};

inline Mask8 operator&(Mask8 a, Mask8 b) { return {static_cast<__mmask8>(a.m & b.m)}; }
inline Mask8 operator|(Mask8 a, Mask8 b) { return {static_cast<__mmask8>(a.m | b.m)}; }
// Complements all eight bits, exactly one per lane.
inline Mask8 operator!(Mask8 a) { return {static_cast<__mmask8>(~a.m)}; }
inline bool any(Mask8 a) { return a.m != 0; }
// Returns the raw mask in 0..255, the same layout maskFromBits accepts.
inline int bits(Mask8 a) { return a.m; }

struct Vec8 {
  static constexpr int kWidth = 8;
  using Mask = Mask8;
  __m512d v;
  Vec8() = default;
  Vec8(double x) : v(_mm512_set1_pd(x)) {}
  explicit Vec8(__m512d x) : v(x) {}
  // Aligned load and store: p must be 64-byte aligned.
  static Vec8 load(const double* p) { return Vec8(_mm512_load_pd(p)); }
  void store(double* p) const { _mm512_store_pd(p, v); }
  // The cast keeps the low eight bits of b, one per lane.
  static Mask maskFromBits(int b) { return {static_cast<__mmask8>(b)}; }
};

inline Vec8 operator+(Vec8 a, Vec8 b) { return Vec8(_mm512_add_pd(a.v, b.v)); }
inline Vec8 operator-(Vec8 a, Vec8 b) { return Vec8(_mm512_sub_pd(a.v, b.v)); }
inline Vec8 operator*(Vec8 a, Vec8 b) { return Vec8(_mm512_mul_pd(a.v, b.v)); }
inline Vec8 operator/(Vec8 a, Vec8 b) { return Vec8(_mm512_div_pd(a.v, b.v)); }
inline Vec8 operator-(Vec8 a)
{
  // XORs the sign bit through integer lanes, so only the sign changes and 0.0 becomes -0.0.
  return Vec8(_mm512_castsi512_pd(
      _mm512_xor_si512(_mm512_castpd_si512(a.v), _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ull)))));
}
inline Mask8 operator<(Vec8 a, Vec8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)}; }
inline Mask8 operator<=(Vec8 a, Vec8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LE_OQ)}; }
inline Mask8 operator>(Vec8 a, Vec8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ)}; }
inline Mask8 operator>=(Vec8 a, Vec8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GE_OQ)}; }
inline Mask8 operator==(Vec8 a, Vec8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ)}; }
// The unordered compare makes NaN != NaN true, as the scalar NaN test expects. The other
// comparisons are ordered and false on NaN.
inline Mask8 operator!=(Vec8 a, Vec8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_NEQ_UQ)}; }

// The blend takes its second operand, a, where the lane's bit is set, else b.
inline Vec8 select(Mask8 m, Vec8 a, Vec8 b) { return Vec8(_mm512_mask_blend_pd(m.m, b.v, a.v)); }
inline Vec8 vabs(Vec8 a) { return Vec8(_mm512_abs_pd(a.v)); }
// roundscale with zero fraction bits rounding toward negative infinity is floor. _MM_FROUND_NO_EXC
// suppresses the inexact exception.
inline Vec8 vfloor(Vec8 a) { return Vec8(_mm512_roundscale_pd(a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)); }
inline Vec8 vsqrt(Vec8 a) { return Vec8(_mm512_sqrt_pd(a.v)); }

inline Vec8 pow2n(Vec8 n)
{
  // Same magic-number trick as the AVX2 pow2n: n lands in the low bits, is shifted into the
  // exponent field, then biased.
  const __m512i k = _mm512_slli_epi64(_mm512_castpd_si512(_mm512_add_pd(n.v, _mm512_set1_pd(0x1.8p52))), 52);
  return Vec8(_mm512_castsi512_pd(_mm512_add_epi64(k, _mm512_set1_epi64(0x3FF0000000000000ll))));
}

inline Vec8 splitExponent(Vec8 x, Vec8& significand)
{
  const __m512i b = _mm512_castpd_si512(x.v);
  significand = Vec8(_mm512_castsi512_pd(_mm512_or_si512(_mm512_and_si512(b, _mm512_set1_epi64(0x000FFFFFFFFFFFFFll)),
                                                         _mm512_set1_epi64(0x3FF0000000000000ll))));
  // Shifts out the significand and converts the 64-bit biased exponent straight to double. The
  // input must be positive so the sign bit is zero.
  const __m512d e = _mm512_cvtepi64_pd(_mm512_srli_epi64(b, 52));
  return Vec8(_mm512_sub_pd(e, _mm512_set1_pd(1023.0)));
}

// row[index] for a row of 32 doubles: two-source permutes instead of a gather.
inline Vec8 lookup32(const double* row, Vec8 index)
{
  // Indices become 64-bit integers. Each two-source permute uses an index's low four bits to pick
  // from 16 doubles, so low reads row[0..15], high reads row[16..31], and the blend takes high
  // where i >= 16. For example, i = 19 gives low bits 3, so high supplies row[19]. Indices must
  // lie in 0..31.
  const __m512i i = _mm512_cvttpd_epi64(index.v);
  const __m512d low = _mm512_permutex2var_pd(_mm512_loadu_pd(row), i, _mm512_loadu_pd(row + 8));
  const __m512d high = _mm512_permutex2var_pd(_mm512_loadu_pd(row + 16), i, _mm512_loadu_pd(row + 24));
  return Vec8(_mm512_mask_blend_pd(_mm512_cmpge_epi64_mask(i, _mm512_set1_epi64(16)), low, high));
}

inline Vec8 gather(const double* base, Vec8 index)
{
  // Mask 0xFF loads all eight lanes, using 32-bit truncated indices scaled by 8 bytes.
  return Vec8(_mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, _mm512_cvttpd_epi32(index.v), base, 8));
}

} // namespace cv9::dsp::simd
