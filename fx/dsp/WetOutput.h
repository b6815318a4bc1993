// The last stage of the delay's and the reverb's wet signal, set by their values 5 (tone), 6 (width)
// and 7 (mix): the tone low-pass's coefficient, the stereo width and the equal-power mix gains.
#pragma once

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp::fx {

struct WetOutput {
  double toneCoeff = 1.0;
  Glided width{1.0, 1.0};
  Glided dry{1.0, 1.0}, wet{};

  // Value 5: the tone corner runs from lowestHz (x = 0) to lowestHz x span (x = 1). Value 6: width
  // 0..2. Value 7: the mix. Other indexes are not this stage's and are ignored. With frames above
  // 1, width and mix move to their new settings frame by frame over that many frames (one step of
  // a glide: a gain stepped every few frames would be heard).
  void set(int index, double x, double lowestHz, double span, double sampleRate, int frames = 1)
  {
    switch (index) {
    case 5:
      toneCoeff = lowPassCoeff(lowestHz * std::pow(span, x), sampleRate);
      break;
    case 6:
      width.glide(2.0 * x, frames);
      break;
    case 7: {
      double d, w;
      equalPowerGains(x, d, w);
      dry.glide(d, frames);
      wet.glide(w, frames);
      break;
    }
    default:
      break;
    }
  }

  // Widens the wet pair around its mid and mixes it into the dry frame; moves on one frame.
  void mixInto(double wetL, double wetR, double& left, double& right)
  {
    const double mid = (wetL + wetR) * 0.5;
    const double side = (wetL - wetR) * 0.5 * width.next();
    const double g = wet.next(), d = dry.next();
    left = (mid + side) * g + left * d;
    right = (mid - side) * g + right * d;
  }
};

} // namespace cv9::dsp::fx
