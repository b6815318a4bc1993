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

#else

void LadderFilter::processAvx(double x) { processScalar(x); }

#endif

} // namespace cv9::dsp
