// The voice lanes eight voices wide (AVX-512 F, DQ, VL). This file alone is compiled for AVX-512;
// it is only called where the processor has it.
#include "engine/LaneVec8.h"
#include "engine/VoiceLaneKernel.h"

namespace cv9::dsp {

void renderVoiceLanesAvx512(VoiceLaneState& state, const VoiceLaneConfig& config, const VoiceLaneInputs& in, int first,
                            int live, double* out, int& needsScalar)
{
  lanes::renderGroup<simd::Vec8>(state, config, in, first, live, out, needsScalar);
}

} // namespace cv9::dsp
