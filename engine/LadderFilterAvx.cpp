// AVX2 stage update of the ladder: the four stage states in one vector, the same recurrence and
// operation order as the scalar path (no fused multiply-add), so both give identical results.
#include "engine/LadderFilter.h"

#include "engine/CpuFeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace cv9::dsp {

#if defined(__x86_64__)

namespace {

__attribute__((target("avx2"))) inline __m256d fastTanh4(__m256d x)
{
  const __m256d s = _mm256_mul_pd(x, x);
  __m256d n = _mm256_set1_pd(8.110041249675959e-10);
  n = _mm256_add_pd(_mm256_set1_pd(1.3093187746573975e-06), _mm256_mul_pd(s, n));
  n = _mm256_add_pd(_mm256_set1_pd(0.00022387569687472905), _mm256_mul_pd(s, n));
  n = _mm256_add_pd(_mm256_set1_pd(0.007935085524027437), _mm256_mul_pd(s, n));
  n = _mm256_add_pd(_mm256_set1_pd(0.031431905001797635), _mm256_mul_pd(s, n));
  n = _mm256_add_pd(_mm256_set1_pd(-0.15887602595266753), _mm256_mul_pd(s, n));
  n = _mm256_add_pd(_mm256_set1_pd(0.9999999173136686), _mm256_mul_pd(s, n));
  __m256d d = _mm256_set1_pd(4.846420359472248e-08);
  d = _mm256_add_pd(_mm256_set1_pd(2.1088905383828075e-05), _mm256_mul_pd(s, d));
  d = _mm256_add_pd(_mm256_set1_pd(0.001622692815109229), _mm256_mul_pd(s, d));
  d = _mm256_add_pd(_mm256_set1_pd(0.024058910143815344), _mm256_mul_pd(s, d));
  d = _mm256_add_pd(_mm256_set1_pd(-0.043748293050045635), _mm256_mul_pd(s, d));
  d = _mm256_add_pd(_mm256_set1_pd(0.17445681841092459), _mm256_mul_pd(s, d));
  d = _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(s, d));
  __m256d y = _mm256_div_pd(_mm256_mul_pd(x, n), d);
  const __m256d hi = _mm256_cmp_pd(x, _mm256_set1_pd(9.2), _CMP_GT_OQ);
  const __m256d lo = _mm256_cmp_pd(x, _mm256_set1_pd(-9.2), _CMP_LT_OQ);
  y = _mm256_blendv_pd(y, _mm256_set1_pd(1.0), hi);
  y = _mm256_blendv_pd(y, _mm256_set1_pd(-1.0), lo);
  return y;
}

} // namespace

__attribute__((target("avx2"))) void LadderFilter::processAvx(double x)
{
  const __m256d g = _mm256_set1_pd(mG);
  __m256d s = _mm256_load_pd(mS);
  for (int i = 0; i < mSteps; ++i) {
    const double s3 = _mm256_cvtsd_f64(_mm256_permute4x64_pd(s, 0xFF));
    const double u = x - mK * s3;
    // Stage inputs: u, s0, s1, s2 (the previous stage's old state).
    const __m256d shifted = _mm256_permute4x64_pd(s, 0x90); // s0 s0 s1 s2
    const __m256d in = _mm256_blend_pd(shifted, _mm256_set1_pd(u), 0x1);
    const __m256d tin = fastTanh4(in);
    const __m256d ts = fastTanh4(s);
    s = _mm256_add_pd(s, _mm256_mul_pd(g, _mm256_sub_pd(tin, ts)));
  }
  _mm256_store_pd(mS, s);
}

namespace {

// 4x4 transpose: rows (one filter's four stages each) <-> columns (one stage of four filters).
__attribute__((target("avx2"))) inline void transpose4(__m256d& a, __m256d& b, __m256d& c, __m256d& d)
{
  const __m256d t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
  const __m256d t2 = _mm256_unpacklo_pd(c, d), t3 = _mm256_unpackhi_pd(c, d);
  a = _mm256_permute2f128_pd(t0, t2, 0x20);
  b = _mm256_permute2f128_pd(t1, t3, 0x20);
  c = _mm256_permute2f128_pd(t0, t2, 0x31);
  d = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Lane l runs filter l's recurrence; lanes without a filter run on zeros and are dropped.
__attribute__((target("avx2"))) void laneStages(double* const* state, const double* x, int count, int steps,
                                                const double* g, const double* k)
{
  alignas(32) static const double kZeros[4] = {0.0, 0.0, 0.0, 0.0};
  alignas(32) double xl[4] = {}, gl[4] = {}, kl[4] = {};
  for (int l = 0; l < count; ++l) {
    xl[l] = x[l];
    gl[l] = g[l];
    kl[l] = k[l];
  }
  __m256d s0 = _mm256_load_pd(state[0]);
  __m256d s1 = _mm256_load_pd(count > 1 ? state[1] : kZeros);
  __m256d s2 = _mm256_load_pd(count > 2 ? state[2] : kZeros);
  __m256d s3 = _mm256_load_pd(count > 3 ? state[3] : kZeros);
  transpose4(s0, s1, s2, s3);
  const __m256d gv = _mm256_load_pd(gl), kv = _mm256_load_pd(kl), xv = _mm256_load_pd(xl);
  for (int i = 0; i < steps; ++i) {
    const __m256d u = _mm256_sub_pd(xv, _mm256_mul_pd(kv, s3));
    const __m256d t0 = fastTanh4(s0), t1 = fastTanh4(s1), t2 = fastTanh4(s2), t3 = fastTanh4(s3);
    const __m256d tu = fastTanh4(u);
    const __m256d n0 = _mm256_add_pd(s0, _mm256_mul_pd(gv, _mm256_sub_pd(tu, t0)));
    const __m256d n1 = _mm256_add_pd(s1, _mm256_mul_pd(gv, _mm256_sub_pd(t0, t1)));
    const __m256d n2 = _mm256_add_pd(s2, _mm256_mul_pd(gv, _mm256_sub_pd(t1, t2)));
    const __m256d n3 = _mm256_add_pd(s3, _mm256_mul_pd(gv, _mm256_sub_pd(t2, t3)));
    s0 = n0;
    s1 = n1;
    s2 = n2;
    s3 = n3;
  }
  transpose4(s0, s1, s2, s3);
  _mm256_store_pd(state[0], s0);
  if (count > 1)
    _mm256_store_pd(state[1], s1);
  if (count > 2)
    _mm256_store_pd(state[2], s2);
  if (count > 3)
    _mm256_store_pd(state[3], s3);
}

} // namespace

void LadderFilter::processStagesLanes(LadderFilter* const* filters, const double* x, int count)
{
  bool sameSteps = kCpuHasAvx2 && count >= 1 && count <= 4;
  for (int l = 1; l < count && sameSteps; ++l)
    sameSteps = filters[l]->mSteps == filters[0]->mSteps;
  if (!sameSteps) {
    for (int l = 0; l < count; ++l)
      filters[l]->processStages(x[l]);
    return;
  }
  // The stage states (32-byte aligned members) are read and written in place.
  double* state[4] = {};
  double g[4] = {}, k[4] = {};
  for (int l = 0; l < count; ++l) {
    state[l] = filters[l]->mS;
    g[l] = filters[l]->mG;
    k[l] = filters[l]->mK;
  }
  laneStages(state, x, count, filters[0]->mSteps, g, k);
}

#else

void LadderFilter::processAvx(double x) { processScalar(x); }

void LadderFilter::processStagesLanes(LadderFilter* const* filters, const double* x, int count)
{
  for (int l = 0; l < count; ++l)
    filters[l]->processStages(x[l]);
}

#endif

} // namespace cv9::dsp
