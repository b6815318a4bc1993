// The voice kernel one voice at a time, for processors without AVX2.
#include "engine/LaneVec1.h"
#include "engine/VoiceLaneKernel.h"

namespace cv9::dsp {

int renderVoiceLanesScalar(VoiceLaneState& state, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                           const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  lanes::GroupKernel<simd::Vec1> kernel(state, config, constants, block, first, live, fresh);
  return kernel.run(acc);
}

} // namespace cv9::dsp
