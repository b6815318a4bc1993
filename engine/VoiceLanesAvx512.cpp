// The voice kernel eight voices wide (AVX-512 F, DQ, VL). This file alone is compiled for AVX-512;
// it is only called where the processor has it.
#include "engine/LaneVec8.h"
#include "engine/VoiceLaneKernel.h"

namespace cv9::dsp {

int renderVoiceLanesAvx512(VoiceLaneState& state, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                           const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  lanes::GroupKernel<simd::Vec8> kernel(state, config, constants, block, first, live, fresh);
  return kernel.run(acc);
}

} // namespace cv9::dsp
