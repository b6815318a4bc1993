// The voice kernel four voices wide (AVX2). This file alone is compiled for AVX2; it is only called
// where the processor has it.
#include "engine/LaneVec4.h"
#include "engine/VoiceLaneKernel.h"

namespace cv9::dsp {

int renderVoiceLanesAvx2(VoiceLaneState& state, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                         const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  lanes::GroupKernel<simd::Vec4> kernel(state, config, constants, block, first, live, fresh);
  return kernel.run(acc);
}

} // namespace cv9::dsp
