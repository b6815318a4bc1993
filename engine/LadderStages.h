// The ladder filter's stage update and its makeup-gain table over a lane type (`double` for the
// filter itself, the vector lane types for the voice kernel), so both compute the same steps.
#pragma once

#include "dsp/FastTanh.h"
#include "engine/LaneCurves.h"

#include <array>
#include <cstddef>

namespace cv9::dsp {

// Makeup gain over frequency at extreme resonance, dB at each frequency in Hz.
inline constexpr std::array<double, 11> kLadderMakeupHz = {200,  530,   1300,  2000,  3300, 5000,
                                                           8000, 12000, 16000, 22000, 30000};
inline constexpr std::array<double, 11> kLadderMakeupDb = {2.5, 4, 4.8, 6, 7, 6, 3, 0.5, 0, -10, -18};

// Base feedback and output compensation over resonance, indexed by resonance * 40.
inline constexpr std::array<double, 41> kLadderFeedbackPoints = {
    0.136, 0.2,   0.27,  0.3,   0.42,  0.55,  0.58,  0.6,   1.376, 1.584, 1.793, 2.083, 2.372, 2.484,
    2.595, 2.74,  2.885, 3.005, 3.124, 3.217, 3.31,  3.433, 3.555, 3.645, 3.734, 3.766, 3.798, 3.831,
    3.864, 3.907, 3.949, 4.005, 4.061, 4.087, 4.112, 4.156, 4.2,   4.2,   4.2,   4.2,   4.2};
inline constexpr std::array<double, 41> kLadderCompensationPoints = {
    1,      1,      1,      1,      1,      1,      1,      1,      0.8242, 0.7558, 0.6873, 0.6426, 0.598,  0.5543,
    0.5105, 0.4793, 0.448,  0.4148, 0.3816, 0.3585, 0.3355, 0.3101, 0.2848, 0.2692, 0.2537, 0.239,  0.2242, 0.2158,
    0.2075, 0.1949, 0.1823, 0.1738, 0.1654, 0.1568, 0.1482, 0.144,  0.1398, 0.1367, 0.1336, 0.132,  0.1304};

namespace ladder {

// The rate whose fractions set the top of the ladder's range (the cutoff ceiling at 0.49, the step
// coefficient's ceiling and the feedback's fade between 0.32 and 0.4) and the cutoff jitter's pace,
// from the host's rate (the internal rate divided by the oversampling factor): that rate up to
// 48 kHz, 48 kHz above it, so the top of the range sounds the same at every oversampling factor and
// as at 48 kHz on faster hosts. Fractions of a faster rate would keep the feedback whole up to the
// knob's top, where the ladder rings at 17-19.5 kHz.
inline double limitRate(double baseRate) { return baseRate < 48000.0 ? baseRate : 48000.0; }

// Samples per ladder step at a sample rate: above 288 kHz the ladder steps once every so many
// samples, so that it runs near 192 kHz, the rate its resonance curves are made for; below, 1 (it
// steps one or more times per sample).
inline int samplesPerStep(double sampleRate)
{
  const double ratio = sampleRate / 192000.0;
  return ratio < 1.5 ? 1 : static_cast<int>(ratio + 0.5);
}

// The step rate the ladder's curves hold for on a host: 192 kHz on hosts of 48 kHz and above;
// below, the rate it steps at there at 1x (176.4 kHz at 44.1 kHz), so every factor sounds as 1x.
inline double designStepRate(double baseRate)
{
  if (baseRate >= 48000.0)
    return 192000.0;
  const double steps = static_cast<double>(static_cast<long>(192000.0 / baseRate + 0.5));
  return baseRate * (steps < 1.0 ? 1.0 : steps > 8.0 ? 8.0 : steps);
}

// Where the ladder steps at another rate than its design rate (176.4 kHz on an 88.2 kHz host), its
// step delay is a different time, and so are its resonance's pitch and threshold. Smooth functions
// of the design's step coefficient g0 (2 pi fc / design rate, up to `top` where the cutoff stops)
// put them back: the factor on the step coefficient that rings at the design's pitch, and the one
// on the feedback that keeps its distance to the threshold there; and, off the reference rate, the
// smoothing's map (smoothingAsAt). Each is a Chebyshev series over g0 from 0 to top.
struct StepRateFit {
  static constexpr int kTerms = 8;
  double top = 0.9;
  std::array<double, kTerms> step{}, feedback{}, smoothing{};

  bool operator==(const StepRateFit&) const = default;
};

// A Chebyshev series over 0..top at g0 (Clenshaw's recurrence).
template <class T>
inline T chebyshev(const std::array<double, StepRateFit::kTerms>& c, double top, T g0)
{
  const T x = g0 * T(2.0 / top) - T(1.0);
  T b1 = T(0.0), b2 = T(0.0);
  for (int i = StepRateFit::kTerms - 1; i >= 1; --i) {
    const T b = T(c[static_cast<std::size_t>(i)]) + T(2.0) * x * b1 - b2;
    b2 = b1;
    b1 = b;
  }
  return T(c[0]) + x * b1 - b2;
}

// Ringing hard, the stages' saturation pulls the pitch a little further the slower the steps: with
// the linear angle alone, 176.4 kHz steps rang 0.5 cents flat of 192 kHz ones at 4 kHz and 6 at
// 12 kHz (0.04 cents per kHz squared, at resonance 0.6 to 1 alike). This much more step
// coefficient per g0 squared and per unit of the rate ratio over 1 takes it back to within about
// 1 cent; it fades with the feedback toward the top of the range, where the ladder rings gently.
inline constexpr double kSaturatedPull = 0.22;

using lanemath::any;
using lanemath::gather;
using lanemath::select;
using lanemath::vfloor;

// fastTanh with the same operations on every lane (+-1 beyond 9.2).
template <class T>
inline T tanh(T x)
{
  return select(x > T(9.2), T(1.0), select(x < T(-9.2), T(-1.0), fastTanhRational(x)));
}

// steps repetitions of the four stages; every stage reads the states as they were at the start of
// the repetition (u = x - k * s3 feeds the first).
template <class T>
inline void stages(T& s0, T& s1, T& s2, T& s3, T x, T g, T k, int steps)
{
  for (int i = 0; i < steps; ++i) {
    const T u = x - k * s3;
    const T t0 = tanh(s0), t1 = tanh(s1), t2 = tanh(s2), t3 = tanh(s3);
    const T n0 = s0 + g * (tanh(u) - t0);
    const T n1 = s1 + g * (t0 - t1);
    const T n2 = s2 + g * (t1 - t2);
    const T n3 = s3 + g * (t2 - t3);
    s0 = n0;
    s1 = n1;
    s2 = n2;
    s3 = n3;
  }
}

// The step coefficient for a jittered cutoff fj (Hz, already scaled by 1.157): held within 1 Hz and
// 0.49 of the limit rate, and never above 0.9 at the filter's own rate fs.
template <class T>
inline T stepCoefficient(T fj, double limitRate, double fs)
{
  const double twoPi = 6.283185307179586;
  const T fc = select(fj < T(1.0), T(1.0), lanemath::minLike(fj, T(0.49 * limitRate)));
  return T(twoPi) * lanemath::minLike(fc, T(0.9 * fs / twoPi)) / T(fs);
}

// The design's step coefficient g0 at a set cutoff (Hz, before the 1.157 scaling), without the
// jitter: what the step-rate corrections are read at.
template <class T>
inline T designCoefficient(T cutoff, double limitRate, double designRate)
{
  return stepCoefficient(cutoff * T(1.157), limitRate, designRate);
}

// The output after the stages: compensated last stage, the faint leak of the input through two
// high-passes (c9), and the blend toward the two smoothed copies (c5).
template <class T>
struct Output {
  T z1, z2, leakIn1, leakOut1, leakIn2, leakOut2;
  T last = T(0.0); // the last y, read by finishAsAt

  T finish(T x, T s3, T k, T compensation, T blend, T c5, T c9)
  {
    const T y = (T(1.0) + k) * s3 * compensation;
    leak(x, c9);
    z1 = z1 + (y - z1) * c5;
    z2 = z2 + (z1 - z2) * c5;
    return y + blend * (z2 - y) + T(0.029) * leakOut2;
  }

  // finish with each smoothing pole as its copy at the reference rate sounds at the resonance
  // (smoothingAsAt's coefficients).
  T finishAsAt(T x, T s3, T k, T compensation, T blend, T b0, T b1, T p, T c9)
  {
    const T y = (T(1.0) + k) * s3 * compensation;
    leak(x, c9);
    const T n1 = b0 * y + b1 * last + p * z1;
    z2 = b0 * n1 + b1 * z1 + p * z2;
    z1 = n1;
    last = y;
    return y + blend * (z2 - y) + T(0.029) * leakOut2;
  }

  void leak(T x, T c9)
  {
    leakOut1 = c9 * (leakOut1 + x - leakIn1);
    leakIn1 = x;
    leakOut2 = c9 * (leakOut2 + leakOut1 - leakIn2);
    leakIn2 = leakOut1;
  }
};

// The output smoothing's poles are 5 kHz one-poles at the sample rate, and the rate changes how they
// sound near the top: at 48 kHz a pole keeps 0.75 dB more at 11 kHz, and lags less, than at 192.
// Off the reference rate (the limit rate: 1x on the host, up to 48 kHz) each pole is the reference's
// pole carried over by a bilinear map that meets it exactly at the ladder's resonance, where the
// smoothing is heard: its gain and phase there are the reference's. kappa is tan(pi f / reference)
// / tan(pi f / sample rate) at the resonance's frequency f, a series over g0 like the step-rate
// corrections; c is the reference pole's coefficient.
template <class T>
inline void smoothingAsAt(T kappa, double c, T& b0, T& b1, T& p)
{
  const double a = 1.0 - c;
  const T d = T(1.0) / (T(1.0 - a) + T(1.0 + a) * kappa);
  b0 = T(c) * (T(1.0) + kappa) * d;
  b1 = T(c) * (T(1.0) - kappa) * d;
  p = (T(1.0 + a) * kappa - T(1.0 - a)) * d;
}

// Smoothstep x*x*(3 - 2x) on an argument clamped to 0..1.
template <class T>
inline T smoothstep(T x)
{
  x = lanemath::clampLike(x, T(0.0), T(1.0));
  return x * x * (T(3.0) - T(2.0) * x);
}

// The step coefficient's factor for the saturated pull at g0 and the set cutoff (Hz).
template <class T>
inline T saturatedPull(T g0, T cutoff, double ratio, double limitRate)
{
  const T fade = T(1.0) - smoothstep((cutoff - T(0.32 * limitRate)) / T(0.08 * limitRate));
  return T(1.0) + T(kSaturatedPull * (ratio - 1.0)) * g0 * g0 * fade;
}

// What the resonance sets: base feedback k0, base compensation b, the high-resonance blend and
// makeup weights and the cutoff jitter's depth.
template <class T>
struct ResonanceCurves {
  T k0, b, blend, makeup, jitterDepth;
};

template <class T>
inline ResonanceCurves<T> resonanceCurves(T r)
{
  ResonanceCurves<T> c;
  c.jitterDepth = T(0.012) * smoothstep((r - T(0.6)) / T(0.4));
  const T pos = r * T(40.0);
  const T index = select(pos > T(0.0), lanemath::minLike(T(39.0), vfloor(pos)), T(0.0));
  const T frac = pos - index;
  const T f0 = gather(kLadderFeedbackPoints.data(), index);
  const T f1 = gather(kLadderFeedbackPoints.data(), index + T(1.0));
  const T c0 = gather(kLadderCompensationPoints.data(), index);
  const T c1 = gather(kLadderCompensationPoints.data(), index + T(1.0));
  c.k0 = select(r <= T(0.0), T(0.136), select(r >= T(1.0), T(4.2), f0 + (f1 - f0) * frac));
  c.b = select(r <= T(0.0), T(1.0), select(r >= T(1.0), T(0.1304), c0 + (c1 - c0) * frac));
  c.blend = smoothstep((c.k0 - T(3.5)) / (T(4.1) - T(3.5)));
  c.makeup = smoothstep((c.k0 - T(4.05)) / (T(4.2) - T(4.05)));
  return c;
}

// Makeup in dB at hz (log2Hz = log2 of hz; log2Table holds log2 of kLadderMakeupHz): 2.5 at or
// below 200 Hz, -18 at or above 30 kHz, otherwise interpolated on log2 of the frequency between the
// first point at or above hz and the one before it.
template <class T>
inline T makeupDb(T hz, T log2Hz, const double* log2Table)
{
  T end = T(1.0);
  for (std::size_t j = 1; j + 1 < kLadderMakeupHz.size(); ++j)
    end = select(T(kLadderMakeupHz[j]) < hz, end + T(1.0), end);
  const T la = gather(log2Table, end - T(1.0));
  const T lb = gather(log2Table, end);
  const T da = gather(kLadderMakeupDb.data(), end - T(1.0));
  const T db = gather(kLadderMakeupDb.data(), end);
  const T f = (log2Hz - la) / (lb - la);
  const T r = da + f * (db - da);
  return select(hz <= T(200.0), T(2.5), select(hz >= T(30000.0), T(-18.0), r));
}

// Feedback k and output compensation for a cutoff (in Hz and as log2) at the filter's limit rate:
// the feedback eases by a third between 500 Hz and 14 kHz and vanishes toward 0.4 of the limit
// rate; the makeup gain lifts the compensation at extreme resonance. pow10 is 10^x for the caller's
// type.
template <class T, class Pow10>
inline void feedback(T cutoff, T log2Cutoff, T rate, const ResonanceCurves<T>& c, const double* makeupLog2,
                     double log2Of500, double log2Of14000, T& k, T& compensation, Pow10&& pow10)
{
  const T t = (log2Cutoff - T(log2Of500)) / (T(log2Of14000) - T(log2Of500));
  const T v = (cutoff - T(0.32) * rate) / (T(0.4) * rate - T(0.32) * rate);
  k = c.k0 * (T(1.0) - T(0.34) * smoothstep(t)) * (T(1.0) - smoothstep(v));
  compensation = c.b;
  const auto withMakeup = c.makeup > T(0.0);
  if (any(withMakeup)) {
    const T db = makeupDb(cutoff, log2Cutoff, makeupLog2);
    compensation = select(withMakeup, c.b * (T(1.0) + c.makeup * (pow10(db / T(20.0)) - T(1.0))), c.b);
  }
}

} // namespace ladder
} // namespace cv9::dsp
