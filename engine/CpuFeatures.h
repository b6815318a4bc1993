// Process-wide CPU feature flags that select the vector paths of the ladder and the voice lanes.
#pragma once

#include <cstdint>

namespace cv9::dsp {

// 1 when the processor and the operating system both support AVX2 (CPUID leaves 1 and 7, XGETBV).
std::uint8_t detectCpuHasAvx2();
// 1 when they support AVX2 and AVX-512 F, DQ and VL with the opmask and upper ZMM state enabled.
std::uint8_t detectCpuHasAvx512();

inline const std::uint8_t kCpuHasAvx2 = detectCpuHasAvx2();
inline const std::uint8_t kCpuHasAvx512 = detectCpuHasAvx512();

} // namespace cv9::dsp
