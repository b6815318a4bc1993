// Stage order of the output decimators at 2x and 4x.
#include "engine/HalfbandDecimator.h"

namespace cv9::dsp {

HalfbandDecimator::HalfbandDecimator() : mStage12(kCoefficients12), mStage4(kCoefficients4) {}

void HalfbandDecimator::reset()
{
  mStage12.reset();
  mStage4.reset();
}

double HalfbandDecimator::process(const double* in, int factor)
{
  switch (factor) {
  case 2:
    return mStage12.process(in[0], in[1]);
  case 4: {
    const double a = mStage4.process(in[0], in[1]);
    const double b = mStage4.process(in[2], in[3]);
    return mStage12.process(a, b);
  }
  default:
    return in[0];
  }
}

} // namespace cv9::dsp
