// Audio-cookbook biquad designs.
#include "dsp/Biquad.h"

#include <cmath>
#include <numbers>

namespace cv9::dsp {

// Computes the shared cookbook terms, fills the chosen type's six raw coefficients, then stores
// them divided by a0; a is the square root of the linear gain, so gainDb 6 gives a ≈ 1.413.
void designBiquad(Biquad& s, BiquadType type, double frequency, double gainDb, double q, double sampleRate)
{
  // At 44.1 kHz a 20 kHz corner becomes 0.45 × 44100 = 19845 Hz.
  const double w0 = 2.0 * std::numbers::pi * limitCorner(frequency, sampleRate) / sampleRate;
  const double cw = std::cos(w0);
  const double alpha = std::sin(w0) / (2.0 * q);
  const double a = std::pow(10.0, gainDb / 40.0);
  // Start as a pass-through, which is what a type outside the switch leaves.
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
  switch (type) {
  case BiquadType::LowShelf: {
    const double sa = 2.0 * std::sqrt(a) * alpha;
    b0 = a * ((a + 1.0) - (a - 1.0) * cw + sa);
    b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cw);
    b2 = a * ((a + 1.0) - (a - 1.0) * cw - sa);
    a0 = (a + 1.0) + (a - 1.0) * cw + sa;
    a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cw);
    a2 = (a + 1.0) + (a - 1.0) * cw - sa;
    break;
  }
  case BiquadType::HighShelf: {
    const double sa = 2.0 * std::sqrt(a) * alpha;
    b0 = a * ((a + 1.0) + (a - 1.0) * cw + sa);
    b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cw);
    b2 = a * ((a + 1.0) + (a - 1.0) * cw - sa);
    a0 = (a + 1.0) - (a - 1.0) * cw + sa;
    a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cw);
    a2 = (a + 1.0) - (a - 1.0) * cw - sa;
    break;
  }
  // At 0 dB a is 1, numerator and denominator match and the section is flat.
  case BiquadType::Peaking:
    b0 = 1.0 + alpha * a;
    b1 = -2.0 * cw;
    b2 = 1.0 - alpha * a;
    a0 = 1.0 + alpha / a;
    a1 = -2.0 * cw;
    a2 = 1.0 - alpha / a;
    break;
  case BiquadType::LowPass:
    b0 = (1.0 - cw) / 2.0;
    b1 = 1.0 - cw;
    b2 = (1.0 - cw) / 2.0;
    a0 = 1.0 + alpha;
    a1 = -2.0 * cw;
    a2 = 1.0 - alpha;
    break;
  }
  // Normalizing by a0 lets process() run without an a0 term.
  s.b0 = b0 / a0;
  s.b1 = b1 / a0;
  s.b2 = b2 / a0;
  s.a1 = a1 / a0;
  s.a2 = a2 / a0;
}

} // namespace cv9::dsp
