// The tone engine's fixed output colouring: low shelf, presence peak, high shelf and an
// eighth-order Butterworth low-pass at 0.45 of the internal rate.
#pragma once

#include "dsp/Biquad.h"

#include <array>

namespace cv9::dsp {

class ToneOutputFilter {
public:
  // Designs every section for the internal rate (48000 when not above 0). A corner the rate cannot
  // hold (the 14.7 kHz shelf below an internal rate of about 32.6 kHz) is limited as designBiquad
  // says, so the filter is stable at every rate.
  void design(double sampleRate);
  void reset();

  // Filters n samples in place (the sections' state kept in locals meanwhile). Silence in, silence
  // held in every state: the output is 0, so idle engines skip the sections.
  void processBlock(double* io, int n);
  double process(double x)
  {
    processBlock(&x, 1);
    return x;
  }

  const std::array<Biquad, 7>& sections() const { return mSections; }

private:
  bool statesAreZero() const
  {
    for (const Biquad& s : mSections)
      if (s.x1 != 0.0 || s.x2 != 0.0 || s.y1 != 0.0 || s.y2 != 0.0)
        return false;
    return true;
  }

  std::array<Biquad, 7> mSections{};
  bool mSilent = true;
};

} // namespace cv9::dsp
