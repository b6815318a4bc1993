// The voice kernel four voices wide (AVX2). This file alone is compiled for AVX2; it is only called
// where the processor has it.
#include "engine/LaneVec4.h"
#include "engine/VoiceLaneKernel.h"

namespace cv9::dsp {

int renderVoiceLanesAvx2(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                         const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  return lanes::renderGroup<simd::Vec4>(store, config, constants, block, first, live, fresh, acc);
}

void settleVoiceLanesAvx2(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                          const double* lfo, int first, int live)
{
  lanes::settleGroup<simd::Vec4>(store, config, constants, lfo, first, live);
}

} // namespace cv9::dsp
