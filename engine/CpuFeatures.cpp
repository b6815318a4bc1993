// CPUID and XGETBV checks for AVX2.
#include "engine/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace cv9::dsp {

std::uint8_t detectCpuHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d) || a < 7)
    return 0;
  __cpuid(1, a, b, c, d);
  const bool osxsave = (c & (1u << 27)) != 0;
  const bool avx = (c & (1u << 28)) != 0;
  if (!osxsave || !avx)
    return 0;
  unsigned xcrLow = 0, xcrHigh = 0;
  __asm__ volatile("xgetbv" : "=a"(xcrLow), "=d"(xcrHigh) : "c"(0));
  if ((xcrLow & 0x6u) != 0x6u)
    return 0;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & (1u << 5)) != 0 ? 1 : 0;
#else
  return 0;
#endif
}

} // namespace cv9::dsp
