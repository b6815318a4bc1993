// How much of VCO2's recent output VCO1's cross modulation follows, and how high it may drive VCO1.
#pragma once

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

// VCO1 follows VCO2's output averaged over its last samples: two at 48 kHz (1/24 ms), and the same
// time at every other internal rate (4 at 96 kHz, 8 at 192 kHz). A fixed two-sample average spans
// less time as the rate rises, weighs VCO2's steep edges more and raises VCO1's mean pitch (about
// 19 cents at full depth from 48 to 192 kHz). Rates up to 48 kHz keep two samples.
inline constexpr int kMaxCrossModSpan = 32;

inline int crossModSpan(double sampleRate)
{
  return std::clamp(static_cast<int>(std::lround(sampleRate / 24000.0)), 2, kMaxCrossModSpan);
}

// VCO1's highest frequency (Hz): half the rate up to 48 kHz, 24 kHz above. Deep cross modulation
// drives VCO1 past 24 kHz on high notes, and a ceiling at half of every rate let faster rates follow
// it further and raised VCO1's mean pitch with the rate (saw at 2', note 84, full depth: 7.5 semitones
// from 48 to 768 kHz).
inline double vco1Ceiling(double sampleRate) { return sampleRate < 48000.0 ? 0.5 * sampleRate : 24000.0; }

} // namespace cv9::dsp
