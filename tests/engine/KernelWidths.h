// The voice kernel's widths this processor runs (1 always, 4 with AVX2, 8 with AVX-512), for the
// tests that hold every width to the reference; they print which ones they ran.
#pragma once

#include "engine/CpuFeatures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cv9::test {

inline std::vector<int> kernelWidths()
{
  std::vector<int> widths{1};
  if (dsp::kCpuHasAvx2)
    widths.push_back(4);
  if (dsp::kCpuHasAvx512)
    widths.push_back(8);
  return widths;
}

// "kernel widths on this processor: 1 4 8" on the test's output.
inline void printKernelWidths()
{
  std::string text;
  for (int w : kernelWidths())
    text += " " + std::to_string(w);
  std::printf("kernel widths on this processor:%s\n", text.c_str());
}

} // namespace cv9::test
