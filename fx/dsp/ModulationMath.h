// Fast sine and cosine for what drives modulation (LFOs, sweeps, windows): absolute error below
// 1e-9 over the ranges the effects use. Signal-path waveshapers and gain laws keep libm.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace cv9::dsp::fx {

// Nearest integer (ties to even) without a library call, for |v| below 2^51.
inline double roundNearest(double v)
{
  constexpr double kShift = 6755399441055744.0; // 1.5 x 2^52
  return (v + kShift) - kShift;
}

// Sine of any finite x whose magnitude stays below about 1e6. Branch-free, so loops over several
// phases vectorise.
inline double fastSin(double x)
{
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kInvTwoPi = 0.15915494309189535;
  constexpr double kPi = 3.141592653589793;
  const double r = x - kTwoPi * roundNearest(x * kInvTwoPi); // [-pi, pi]
  double a = std::fabs(r);
  const double b = kPi - a;
  a = b < a ? b : a; // sin(a) = sin(pi - a); now [0, pi / 2]
  // Taylor series to a^15: the first omitted term is below 3e-11 on [0, pi / 2].
  const double s = a * a;
  const double v = a * (1.0 + s * (-1.6666666666666666e-01 +
                                   s * (8.3333333333333332e-03 +
                                        s * (-1.9841269841269841e-04 +
                                             s * (2.7557319223985893e-06 +
                                                  s * (-2.5052108385441720e-08 +
                                                       s * (1.6059043836821613e-10 + s * -7.6471637318198164e-13)))))));
  return std::copysign(v, r);
}

// Sine and cosine of an angle in [0, pi] (a filter's normalised frequency), sharing one
// polynomial form and no range reduction.
inline void fastSinCosHalfTurn(double w, double& sine, double& cosine)
{
  constexpr double kPi = 3.141592653589793;
  constexpr double kHalfPi = 1.5707963267948966;
  auto poly = [](double a) {
    const double s = a * a;
    return a * (1.0 + s * (-1.6666666666666666e-01 +
                           s * (8.3333333333333332e-03 +
                                s * (-1.9841269841269841e-04 +
                                     s * (2.7557319223985893e-06 +
                                          s * (-2.5052108385441720e-08 +
                                               s * (1.6059043836821613e-10 + s * -7.6471637318198164e-13)))))));
  };
  const double folded = kPi - w;
  sine = poly(folded < w ? folded : w); // sin(w) = sin(pi - w), argument in [0, pi / 2]
  cosine = poly(kHalfPi - w);           // argument in [-pi / 2, pi / 2]
}

// 2^x for |x| below about 1000 (sweeps in octaves): relative error below 1e-12, so absolute
// error below 1e-9 for results up to several hundred.
inline double fastExp2(double x)
{
  constexpr double kShift = 6755399441055744.0; // 1.5 x 2^52: the sum's low bits hold round(x)
  const double shifted = x + kShift;
  const double n = shifted - kShift;
  const double f = (x - n) * 0.6931471805599453; // f ln 2, in [-0.347, 0.347]
  // Taylor series of e^f to f^11: the first omitted term is below 1e-13.
  const double e =
      1.0 +
      f * (1.0 +
           f * (0.5 +
                f * (1.6666666666666666e-01 +
                     f * (4.1666666666666664e-02 +
                          f * (8.3333333333333332e-03 +
                               f * (1.3888888888888889e-03 +
                                    f * (1.9841269841269841e-04 +
                                         f * (2.4801587301587302e-05 +
                                              f * (2.7557319223985893e-06 +
                                                   f * (2.7557319223985888e-07 + f * 2.5052108385441720e-08))))))))));
  // The exponent field n + 1023, taken from the low bits of the shifted sum: 2^n exactly.
  const std::uint64_t scale = (std::bit_cast<std::uint64_t>(shifted) + 1023) << 52;
  return e * std::bit_cast<double>(scale);
}

inline double fastCos(double x) { return fastSin(x + 1.5707963267948966); }

// sin(phase) of a phase that advances by a fixed increment, by rotating a phasor: six
// multiply-adds a step instead of a sine. Resynchronised from the phase when the owner wraps it
// and every 4096 steps, so the rounding drift stays far below 1e-9 at any rate.
struct SinePhasor {
  double s = 0.0, c = 1.0;   // sin and cos of the phase
  double rs = 0.0, rc = 1.0; // sin and cos of the increment
  int steps = 0;

  void sync(double phase)
  {
    s = std::sin(phase);
    c = std::cos(phase);
    steps = 0;
  }
  void setIncrement(double increment)
  {
    rs = std::sin(increment);
    rc = std::cos(increment);
  }
  // Follows a phase that has just been advanced by the increment (and wrapped, if `wrapped`).
  void follow(double phase, bool wrapped)
  {
    if (wrapped || ++steps >= 4096) {
      sync(phase);
      return;
    }
    const double ns = s * rc + c * rs;
    c = c * rc - s * rs;
    s = ns;
  }
};

// Eight phasors stepped together, laid out lane by lane so the rotation runs two lanes to a
// vector. Lane k gives bit for bit what a SinePhasor following the same phase gives.
struct SinePhasorLanes {
  static constexpr int kLanes = 8;
  using Two = double __attribute__((vector_size(16)));

  double s[kLanes], c[kLanes];   // sin and cos of each phase
  double rs[kLanes], rc[kLanes]; // sin and cos of each increment
  int steps[kLanes];             // rotations since each lane's last resynchronisation

  void sync(int k, double phase)
  {
    s[k] = std::sin(phase);
    c[k] = std::cos(phase);
    steps[k] = 0;
  }
  void setIncrement(int k, double increment)
  {
    rs[k] = std::sin(increment);
    rc[k] = std::cos(increment);
  }
  // Follows phases that have just been advanced by their increments; wrapped[k] is nonzero
  // where lane k's phase was wrapped.
  void follow(const double (&phase)[kLanes], const bool (&wrapped)[kLanes])
  {
    for (int k = 0; k < kLanes; k += 2) {
      Two sv, cv, rsv, rcv;
      std::memcpy(&sv, s + k, sizeof sv);
      std::memcpy(&cv, c + k, sizeof cv);
      std::memcpy(&rsv, rs + k, sizeof rsv);
      std::memcpy(&rcv, rc + k, sizeof rcv);
      const Two ns = sv * rcv + cv * rsv;
      const Two nc = cv * rcv - sv * rsv;
      std::memcpy(s + k, &ns, sizeof ns);
      std::memcpy(c + k, &nc, sizeof nc);
    }
    int resync = 0;
    for (int k = 0; k < kLanes; ++k) {
      ++steps[k];
      resync |= static_cast<int>(wrapped[k]) | static_cast<int>(steps[k] >= 4096);
    }
    if (resync == 0)
      return;
    for (int k = 0; k < kLanes; ++k) {
      if (wrapped[k] || steps[k] >= 4096)
        sync(k, phase[k]);
    }
  }
};

} // namespace cv9::dsp::fx
