// The feedback path of the Digital Chorus, Phaser and Flanger: a one-pole high-pass
// y = a y + (x - xPrev), a one-pole low-pass, then a soft clip of the scaled result.
#pragma once

#include "engine/FastTanh.h"

namespace cv9::dsp::fx {

struct FeedbackFilter {
  double prevInput;
  double highPass;
  double lowPass;

  // x is the signal fed back; pole and coeff from highPassPole and lowPassCoeff.
  double run(double x, double pole, double coeff, double gain)
  {
    highPass = pole * highPass + (x - prevInput);
    prevInput = x;
    lowPass += (highPass - lowPass) * coeff;
    return fastTanh(lowPass * gain);
  }
};

} // namespace cv9::dsp::fx
