// The voice kernel eight voices wide (AVX-512 F, DQ, VL). This file alone is compiled for AVX-512;
// it is only called where the processor has it.
#include "engine/LaneVec8.h"
#include "engine/VoiceLaneKernel.h"

namespace cv9::dsp {

int renderVoiceLanesAvx512(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                           const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  return lanes::renderGroup<simd::Vec8>(store, config, constants, block, first, live, fresh, acc);
}

void settleVoiceLanesAvx512(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                            const double* lfo, int first, int live)
{
  lanes::settleGroup<simd::Vec8>(store, config, constants, lfo, first, live);
}

} // namespace cv9::dsp
