// The voice lanes four voices wide (AVX2). This file alone is compiled for AVX2; it is only called
// where the processor has it.
#include "engine/LaneVec4.h"
#include "engine/VoiceLaneKernel.h"

namespace cv9::dsp {

void renderVoiceLanesAvx2(VoiceLaneState& state, const VoiceLaneConfig& config, const VoiceLaneInputs& in, int first,
                          int live, double* out, int& needsScalar)
{
  lanes::renderGroup<simd::Vec4>(state, config, in, first, live, out, needsScalar);
}

} // namespace cv9::dsp
