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

__attribute__((target("avx2"))) void laneStages(const double* x, int count, int steps, double (*state)[4],
                                                const double* g, const double* k)
{
  double lanes[4][4] = {}; // [stage][lane]
  double gl[4] = {}, kl[4] = {}, xl[4] = {};
  for (int l = 0; l < count; ++l) {
    for (int s = 0; s < 4; ++s)
      lanes[s][l] = state[l][s];
    gl[l] = g[l];
    kl[l] = k[l];
    xl[l] = x[l];
  }
  __m256d s0 = _mm256_loadu_pd(lanes[0]), s1 = _mm256_loadu_pd(lanes[1]);
  __m256d s2 = _mm256_loadu_pd(lanes[2]), s3 = _mm256_loadu_pd(lanes[3]);
  const __m256d gv = _mm256_loadu_pd(gl), kv = _mm256_loadu_pd(kl), xv = _mm256_loadu_pd(xl);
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
  _mm256_storeu_pd(lanes[0], s0);
  _mm256_storeu_pd(lanes[1], s1);
  _mm256_storeu_pd(lanes[2], s2);
  _mm256_storeu_pd(lanes[3], s3);
  for (int l = 0; l < count; ++l)
    for (int s = 0; s < 4; ++s)
      state[l][s] = lanes[s][l];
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
  double state[4][4] = {};
  double g[4] = {}, k[4] = {};
  for (int l = 0; l < count; ++l) {
    for (int s = 0; s < 4; ++s)
      state[l][s] = filters[l]->mS[s];
    g[l] = filters[l]->mG;
    k[l] = filters[l]->mK;
  }
  laneStages(x, count, filters[0]->mSteps, state, g, k);
  for (int l = 0; l < count; ++l)
    for (int s = 0; s < 4; ++s)
      filters[l]->mS[s] = state[l][s];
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
