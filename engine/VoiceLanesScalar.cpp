// The voice kernel one voice at a time, for processors without AVX2.
#include "engine/LaneVec1.h"
#include "engine/VoiceLaneKernel.h"

namespace cv9::dsp {

// Runs the shared group kernel with a one-wide vector type, so each step handles a single voice,
// and returns the kernel's count unchanged; unlike the AVX builds, nothing is cleared afterwards.
int renderVoiceLanesScalar(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                           const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  return lanes::renderGroup<simd::Vec1>(store, config, constants, block, first, live, fresh, acc);
}

// Settles the voices from first with the same one-wide kernel.
void settleVoiceLanesScalar(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                            const double* lfo, const double* partnerLfo, int first, int live)
{
  lanes::settleGroup<simd::Vec1>(store, config, constants, lfo, partnerLfo, first, live);
}

} // namespace cv9::dsp
