// CPUID and XGETBV checks for AVX2 and AVX-512.
#include "engine/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace cv9::dsp {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// CPUID leaf 7's EBX when the OS saves the register state in xcrMask, else 0.
unsigned leaf7WithState(unsigned xcrMask)
{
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
  if ((xcrLow & xcrMask) != xcrMask)
    return 0;
  __cpuid_count(7, 0, a, b, c, d);
  return b;
}
#endif

} // namespace

std::uint8_t detectCpuHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
  return (leaf7WithState(0x6u) & (1u << 5)) != 0 ? 1 : 0;
#else
  return 0;
#endif
}

std::uint8_t detectCpuHasAvx512()
{
#if defined(__x86_64__) || defined(__i386__)
  // XMM, YMM, opmask, upper halves of ZMM0-15 and ZMM16-31; AVX2, AVX-512 F, DQ and VL.
  const unsigned need = (1u << 5) | (1u << 16) | (1u << 17) | (1u << 31);
  return (leaf7WithState(0xE6u) & need) == need ? 1 : 0;
#else
  return 0;
#endif
}

} // namespace cv9::dsp
