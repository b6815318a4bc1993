// Fixtures for the effect tests: the audio thread's denormal mode, effects on the heap,
// test signals and measurements taken from rendered audio.
#pragma once

#include "fx/dsp/EffectBase.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <utility>
#include <vector>
#include <xmmintrin.h>

namespace cv9::dsp::test {

inline constexpr double kPi = 3.14159265358979323846;

// Flush-to-zero and denormals-are-zero, as the audio thread runs every block.
class ScopedFlushDenormals {
public:
  ScopedFlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040); }
  ~ScopedFlushDenormals() { _mm_setcsr(mSaved); }
  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
  unsigned mSaved;
};

using Params = std::initializer_list<std::pair<int, double>>;

// A prepared effect on the heap (some hold megabytes of lines) with the given values applied.
template <class E>
std::unique_ptr<E> makeEffect(double sampleRate, Params params = {})
{
  auto e = std::make_unique<E>();
  e->prepare(sampleRate);
  for (const auto& [index, value] : params)
    e->setParam(index, value);
  return e;
}

struct Stereo {
  std::vector<double> left, right;
};

inline Stereo run(EffectBase& e, const std::vector<double>& left, const std::vector<double>& right)
{
  Stereo out{left, right};
  for (size_t i = 0; i < left.size(); ++i)
    e.process(out.left[i], out.right[i]);
  return out;
}

inline Stereo run(EffectBase& e, const std::vector<double>& mono) { return run(e, mono, mono); }

inline std::vector<double> impulse(size_t n, double amplitude = 1.0)
{
  std::vector<double> v(n, 0.0);
  v[0] = amplitude;
  return v;
}

inline std::vector<double> sine(double hz, double sampleRate, size_t n, double amplitude = 1.0)
{
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(i) / sampleRate);
  return v;
}

inline std::vector<double> noise(size_t n, uint32_t seed, double amplitude = 1.0)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-amplitude, amplitude);
  std::vector<double> v(n);
  for (double& x : v)
    x = dist(rng);
  return v;
}

// Amplitude of the component at hz in x[from, from + count), by a least-squares sine/cosine fit
// (exact for whole cycles).
inline double toneAmplitude(const std::vector<double>& x, double hz, double sampleRate, size_t from, size_t count)
{
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (size_t i = from; i < from + count; ++i) {
    const double w = 2.0 * kPi * hz * static_cast<double>(i) / sampleRate;
    const double s = std::sin(w), c = std::cos(w);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    xs += x[i] * s;
    xc += x[i] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det;
  const double b = (xc * ss - xs * sc) / det;
  return std::sqrt(a * a + b * b);
}

// Frequency of the strongest component between lo and hi Hz (Goertzel scan in steps of step Hz)
// over x[from, from + count).
inline double peakFrequency(const std::vector<double>& x, double sampleRate, size_t from, size_t count, double lo,
                            double hi, double step)
{
  double best = lo, bestPower = -1.0;
  for (double hz = lo; hz <= hi; hz += step) {
    const double coeff = 2.0 * std::cos(2.0 * kPi * hz / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < from + count; ++i) {
      const double s0 = x[i] + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = hz;
    }
  }
  return best;
}

inline double toDb(double gain) { return 20.0 * std::log10(gain); }

// Frequency from rising zero crossings with linear interpolation, over x[from, from + count).
inline double zeroCrossingFrequency(const std::vector<double>& x, double sampleRate, size_t from, size_t count)
{
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = from + 1; i < from + count; ++i) {
    if (x[i - 1] < 0.0 && x[i] >= 0.0) {
      const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0)
        first = t;
      else
        ++crossings;
      last = t;
    }
  }
  return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

// Reverberation time from an impulse response by Schroeder backward integration: the -5 to -25 dB
// slope (T20) extrapolated to 60 dB.
inline double reverbTime(const std::vector<double>& h, double sampleRate)
{
  std::vector<double> energy(h.size());
  double sum = 0.0;
  for (size_t i = h.size(); i-- > 0;) {
    sum += h[i] * h[i];
    energy[i] = sum;
  }
  const double total = energy[0];
  double t5 = -1.0, t25 = -1.0;
  for (size_t i = 0; i < h.size(); ++i) {
    const double db = 10.0 * std::log10(energy[i] / total);
    if (t5 < 0.0 && db <= -5.0)
      t5 = static_cast<double>(i) / sampleRate;
    if (t25 < 0.0 && db <= -25.0) {
      t25 = static_cast<double>(i) / sampleRate;
      break;
    }
  }
  return (t25 - t5) * 3.0;
}

// What an effect's tail after half a second of noise holds over `seconds` of silence: output
// samples that a float holds only as a subnormal (a host hears our output as floats), and when the
// last sample that is not exactly 0 came, in seconds from the start of the silence.
struct Tail {
  size_t subnormal = 0;
  double lastSound = 0.0;
};

inline Tail tailAfterNoise(EffectBase& e, double sampleRate, double seconds)
{
  constexpr int kBlock = 64;
  auto burst = noise(static_cast<size_t>(sampleRate / 2), 40, 0.5);
  auto other = burst;
  e.processBlock(burst.data(), other.data(), static_cast<int>(burst.size()));
  std::vector<double> left(static_cast<size_t>(seconds * sampleRate) / kBlock * kBlock, 0.0), right(left.size());
  Tail tail;
  for (size_t n = 0; n < left.size(); n += kBlock) {
    e.processBlock(left.data() + n, right.data() + n, kBlock);
    for (size_t i = n; i < n + kBlock; ++i) {
      for (double x : {left[i], right[i]}) {
        if (x != 0.0 && std::abs(x) < 1.17549435e-38)
          ++tail.subnormal;
        if (x != 0.0)
          tail.lastSound = static_cast<double>(i) / sampleRate;
      }
    }
  }
  return tail;
}

inline double maxStep(const std::vector<double>& x, size_t from, size_t to)
{
  double m = 0.0;
  for (size_t i = from + 1; i < to; ++i)
    m = std::max(m, std::abs(x[i] - x[i - 1]));
  return m;
}

} // namespace cv9::dsp::test
