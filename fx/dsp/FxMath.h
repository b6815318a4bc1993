// Small helpers shared by the effects: value clamping, rounding of enumerated settings,
// one-pole coefficients and the sample-rate default.
#pragma once

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cv9::dsp::fx {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

inline double clamp01(double x)
{
  if (!(x >= 0.0))
    return 0.0; // NaN counts as 0
  return x > 1.0 ? 1.0 : x;
}

// Enumerated settings: round half away from zero, then clamp to [lo, hi].
inline int roundEnum(double v, int lo, int hi) { return std::clamp(static_cast<int>(std::round(v)), lo, hi); }

// A signal or state below -200 dBFS counts as silence: effects write it as 0 into what feeds back
// and into their output, so a tail ends in exact zeros instead of ever smaller numbers, which
// slow a processor down here or in whatever hears the output (a float sample below 1.2e-38).
inline constexpr double kSilence = 1e-10;
inline double flushSilence(double x) { return std::abs(x) < kSilence ? 0.0 : x; }

// A setting read every frame that one step of a glide moves in equal steps over the step's frames,
// landing on its new value exactly; at rest it is a plain value.
struct Glided {
  double value = 0.0;
  double target = 0.0, step = 0.0;
  int left = 0; // frames of the step still to go

  void set(double v)
  {
    value = target = v;
    left = 0;
  }
  void glide(double v, int frames)
  {
    if (frames <= 1) {
      set(v);
      return;
    }
    target = v;
    step = (v - value) / frames;
    left = frames;
  }
  // The value for the next frame.
  double next()
  {
    if (left > 0)
      value = --left == 0 ? target : value + step;
    return value;
  }
};

inline double rateOrDefault(double sampleRate) { return sampleRate > 0.0 ? sampleRate : 48000.0; }

// One-pole low-pass y += (x - y) c. Stable at any corner: c stays within (0, 1); a corner above the
// Nyquist frequency gives c near 1, a low-pass that lets the whole band through.
inline double lowPassCoeff(double hz, double sampleRate) { return 1.0 - std::exp(-kTwoPi * hz / sampleRate); }

// One-pole high-pass pole a = exp(-2 pi f / sr), within (0, 1) at any corner, so always stable.
inline double highPassPole(double hz, double sampleRate) { return std::exp(-kTwoPi * hz / sampleRate); }

// Equal-power crossfade gains for a mix x in [0, 1].
inline void equalPowerGains(double x, double& dry, double& wet)
{
  dry = std::cos(x * kPi / 2.0);
  wet = std::sin(x * kPi / 2.0);
}

// Triangle of a phase in radians: +1 at 0, -1 at pi.
inline double triangleOfPhase(double phase) { return std::abs(phase / kTwoPi - 0.5) * 4.0 - 1.0; }

inline void advancePhase(double& phase, double increment)
{
  phase += increment;
  if (phase >= kTwoPi)
    phase -= kTwoPi;
}

// Linear read d samples (0 <= d < N) behind the write index of a ring of N, a power of two. A
// ring may be shorter than the period N its index counts in (mask its size - 1, a power of two
// too): the fraction then comes from the same numbers at any size.
template <int N>
inline double readRing(const double* buf, int write, double d, int mask = N - 1)
{
  double p = write - d;
  if (p < 0.0)
    p += N;
  // p + N can round up to N itself: mask the index, the fraction is then 0.
  const int whole = static_cast<int>(p);
  const double frac = p - whole;
  const int i = whole & mask;
  const double x0 = buf[i];
  const double x1 = buf[(i + 1) & mask];
  return x0 + (x1 - x0) * frac;
}

// Cubic Hermite interpolation at t in [0, 1) between x0 and x1.
inline double hermite(double xm1, double x0, double x1, double x2, double t)
{
  return x0 + t * ((x1 - xm1) / 2.0 +
                   t * ((xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2) + t * (1.5 * (x0 - x1) + 0.5 * (x2 - xm1))));
}

// The right channel's LFO phase: the left's, plus pi in stereo, kept below 2 pi.
inline double rightPhase(double phaseL, int stereo)
{
  double p = phaseL + (stereo ? kPi : 0.0);
  if (p >= kTwoPi)
    p -= kTwoPi;
  return p;
}

} // namespace cv9::dsp::fx
