// Direct-form-I biquad section and the audio-cookbook designs used by the noise colouring, the
// VCO2 top-range shelf and the tone output filter; the corner limit every design of the engine and
// the rack keeps to.
#pragma once

#include <algorithm>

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

// The highest corner a design uses, as a fraction of the rate it runs at. A cookbook section's
// poles reach the unit circle as its corner reaches the Nyquist frequency and leave it beyond (a
// 14.7 kHz shelf at 22.05 kHz has a pole of magnitude 1.9), so a corner that does not fit the rate
// is moved down to 0.45 of it, where every section is stable. The colouring the corner stood for
// then sits at the top of the band the rate has; at the usual rates nothing moves.
inline constexpr double kMaxCornerRatio = 0.45;

inline double limitCorner(double frequency, double sampleRate)
{
  return std::min(frequency, kMaxCornerRatio * sampleRate);
}

// Sets the coefficients (normalized by a0) and leaves the state alone. gainDb is ignored by LowPass.
// The corner is limited to limitCorner(frequency, sampleRate), so the section is stable at any
// rate above 0.
void designBiquad(Biquad& section, BiquadType type, double frequency, double gainDb, double q, double sampleRate);

} // namespace cv9::dsp
