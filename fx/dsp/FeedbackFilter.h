// The feedback path of the Digital Chorus, Phaser and Flanger: a one-pole high-pass
// y = a y + (x - xPrev), a one-pole low-pass, then a soft clip of the scaled result. T is one
// channel (double) or both at once (fx::Pair).
#pragma once

#include "dsp/FastTanh.h"
#include "fx/dsp/StereoPair.h"

namespace cv9::dsp::fx {

template <class T>
struct BasicFeedbackFilter {
  T prevInput;
  T highPass;
  T lowPass;

  // x is the signal fed back; pole and coeff from highPassPole and lowPassCoeff.
  T run(T x, double pole, double coeff, double gain) { return fastTanh(filter(x, pole, coeff, gain)); }

  // The filters alone, giving what the soft clip takes: the clip is outside the recurrence, so
  // a run of frames can be filtered first and clipped afterwards.
  T filter(T x, double pole, double coeff, double gain)
  {
    highPass = pole * highPass + (x - prevInput);
    prevInput = x;
    lowPass += (highPass - lowPass) * coeff;
    return lowPass * gain;
  }
};

using FeedbackFilter = BasicFeedbackFilter<double>;
using PairFeedbackFilter = BasicFeedbackFilter<Pair>;

} // namespace cv9::dsp::fx
