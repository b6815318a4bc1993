// Process-wide CPU feature flag that selects the ladder's vector path.
#pragma once

#include <cstdint>

namespace cv9::dsp {

// 1 when the processor and the operating system both support AVX2 (CPUID leaves 1 and 7, XGETBV).
std::uint8_t detectCpuHasAvx2();

inline const std::uint8_t kCpuHasAvx2 = detectCpuHasAvx2();

} // namespace cv9::dsp
