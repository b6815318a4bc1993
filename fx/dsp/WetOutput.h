// The last stage of the delay's and the reverb's wet signal, set by their values 5 (tone), 6 (width)
// and 7 (mix): the tone low-pass's coefficient, the stereo width and the equal-power mix gains.
#pragma once

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp::fx {

struct WetOutput {
  double toneCoeff = 1.0;
  double width = 1.0;
  double dry = 1.0, wet = 0.0;

  // Value 5: the tone corner runs from lowestHz (x = 0) to lowestHz x span (x = 1). Value 6: width
  // 0..2. Value 7: the mix. Other indexes are not this stage's and are ignored.
  void set(int index, double x, double lowestHz, double span, double sampleRate)
  {
    switch (index) {
    case 5:
      toneCoeff = lowPassCoeff(lowestHz * std::pow(span, x), sampleRate);
      break;
    case 6:
      width = 2.0 * x;
      break;
    case 7:
      equalPowerGains(x, dry, wet);
      break;
    default:
      break;
    }
  }

  // Widens the wet pair around its mid and mixes it into the dry frame.
  void mixInto(double wetL, double wetR, double& left, double& right) const
  {
    const double mid = (wetL + wetR) * 0.5;
    const double side = (wetL - wetR) * 0.5 * width;
    left = (mid + side) * wet + left * dry;
    right = (mid - side) * wet + right * dry;
  }
};

} // namespace cv9::dsp::fx
