// Output filter design.
#include "engine/ToneOutputFilter.h"

#include <algorithm>

namespace cv9::dsp {

// Builds seven cascaded sections: three tone-shaping sections, then four low-pass sections. The
// four low-pass sections share one corner at kMaxCornerRatio times the rate and take their Q
// values from qs. All state is cleared afterwards, so no output from the old coefficients carries
// over.
void ToneOutputFilter::design(double sampleRate)
{
  const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
  designBiquad(mSections[0], BiquadType::LowShelf, 310.94, 8.78, 0.378, rate);
  designBiquad(mSections[1], BiquadType::Peaking, 2553.23, 2.0, 0.428, rate);
  designBiquad(mSections[2], BiquadType::HighShelf, 14678.61, -4.0, 0.799, rate);
  const double lowpass = kMaxCornerRatio * rate;
  const double qs[4] = {0.5098, 0.6013, 0.9, 2.5629};
  for (int i = 0; i < 4; ++i)
    designBiquad(mSections[3 + i], BiquadType::LowPass, lowpass, 0.0, qs[i], rate);
  reset();
}

void ToneOutputFilter::processBlock(double* io, int n)
{
  // Skips the work when the filter is known silent and the whole block is zero. With every state
  // at zero and zero input, each section outputs zero, so the buffer is already correct.
  if (n <= 0 || (mSilent && std::all_of(io, io + n, [](double x) { return x == 0.0; })))
    return;
  const bool zeroIn = io[n - 1] == 0.0;
  std::array<Biquad, 7> sections = mSections;
  for (int s = 0; s < n; ++s) {
    double x = io[s];
    for (Biquad& b : sections)
      x = b.process(x);
    io[s] = x;
  }
  mSections = sections;
  // Silence is claimed only when the block's last input was zero and every section's state ended
  // at exactly zero.
  mSilent = zeroIn && statesAreZero();
}

void ToneOutputFilter::reset()
{
  for (Biquad& s : mSections)
    s.clearState();
  mSilent = true;
}

} // namespace cv9::dsp
