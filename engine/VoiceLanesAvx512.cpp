// The voice kernel eight voices wide (AVX-512 F, DQ, VL). This file alone is compiled for AVX-512;
// it is only called where the processor has it.
#include "engine/LaneVec8.h"
#include "engine/VoiceLaneKernel.h"

#include <immintrin.h>

namespace cv9::dsp {

int renderVoiceLanesAvx512(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                           const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  const int silenced = lanes::renderGroup<simd::Vec8>(store, config, constants, block, first, live, fresh, acc);
  // The plain code after the call runs slower while the registers' upper halves hold values.
  _mm256_zeroupper();
  return silenced;
}

void settleVoiceLanesAvx512(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                            const double* lfo, const double* partnerLfo, int first, int live)
{
  lanes::settleGroup<simd::Vec8>(store, config, constants, lfo, partnerLfo, first, live);
  _mm256_zeroupper();
}

} // namespace cv9::dsp
