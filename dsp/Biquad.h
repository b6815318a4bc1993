// Direct-form-I biquad section and the audio-cookbook designs used by the noise colouring, the
// VCO2 top-range shelf and the tone output filter.
#pragma once

namespace cv9::dsp {

struct Biquad {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

  double process(double x)
  {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  void clearState() { x1 = x2 = y1 = y2 = 0.0; }
};

enum class BiquadType { LowShelf, HighShelf, Peaking, LowPass };

// Sets the coefficients (normalized by a0) and leaves the state alone. gainDb is ignored by LowPass.
void designBiquad(Biquad& section, BiquadType type, double frequency, double gainDb, double q, double sampleRate);

} // namespace cv9::dsp
