// The voice kernel four voices wide (AVX2). This file alone is compiled for AVX2; it is only called
// where the processor has it.
#include "engine/LaneVec4.h"
#include "engine/VoiceLaneKernel.h"

#include <immintrin.h>

namespace cv9::dsp {

int renderVoiceLanesAvx2(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                         const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  const int silenced = lanes::renderGroup<simd::Vec4>(store, config, constants, block, first, live, fresh, acc);
  // The plain code after the call runs slower while the registers' upper halves hold values.
  _mm256_zeroupper();
  return silenced;
}

void settleVoiceLanesAvx2(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                          const double* lfo, const double* partnerLfo, int first, int live)
{
  lanes::settleGroup<simd::Vec4>(store, config, constants, lfo, partnerLfo, first, live);
  _mm256_zeroupper();
}

} // namespace cv9::dsp
