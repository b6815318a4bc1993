// Measurement helpers for the engine tests: single-frequency DFT, peak search, levels, and the
// flush-to-zero mode the audio thread runs in.
#pragma once

#include "dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace cv9::test {

// Flush-to-zero and denormals-are-zero for the scope, as the plug-in's block does.
class FlushToZeroScope {
public:
  FlushToZeroScope()
  {
#if defined(__SSE__)
    mSaved = _mm_getcsr();
    _mm_setcsr(mSaved | 0x8040u);
#endif
  }
  ~FlushToZeroScope()
  {
#if defined(__SSE__)
    _mm_setcsr(mSaved);
#endif
  }
  FlushToZeroScope(const FlushToZeroScope&) = delete;
  FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

private:
  unsigned mSaved = 0;
};

// Amplitude of the component at hz in x (Hann window, amplitude-corrected).
inline double toneAmplitude(const std::vector<double>& x, double rate, double hz)
{
  const std::size_t n = x.size();
  double re = 0.0, im = 0.0, wsum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    const double ph = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += w * x[i] * std::cos(ph);
    im -= w * x[i] * std::sin(ph);
    wsum += w;
  }
  return 2.0 * std::sqrt(re * re + im * im) / wsum;
}

// Frequency of the strongest component between lo and hi: a coarse scan, then a golden-section refinement.
inline double peakFrequency(const std::vector<double>& x, double rate, double lo, double hi, double step)
{
  double best = lo, bestAmp = -1.0;
  for (double f = lo; f <= hi; f += step) {
    const double a = toneAmplitude(x, rate, f);
    if (a > bestAmp) {
      bestAmp = a;
      best = f;
    }
  }
  double a = best - step, b = best + step;
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int i = 0; i < 30; ++i) {
    const double c = b - g * (b - a), d = a + g * (b - a);
    if (toneAmplitude(x, rate, c) > toneAmplitude(x, rate, d))
      b = d;
    else
      a = c;
  }
  return 0.5 * (a + b);
}

inline double rms(const std::vector<double>& x, std::size_t begin, std::size_t end)
{
  end = std::min(end, x.size());
  double s = 0.0;
  for (std::size_t i = begin; i < end; ++i)
    s += x[i] * x[i];
  return end > begin ? std::sqrt(s / static_cast<double>(end - begin)) : 0.0;
}

// Hann-windowed magnitude spectrum (amplitude-corrected) of the first n samples, n a power of two.
// Bin k is at k * rate / n.
inline std::vector<double> magnitudeSpectrum(const std::vector<double>& x, std::size_t begin, std::size_t n)
{
  std::vector<std::complex<double>> a(n);
  double wsum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    a[i] = w * x[begin + i];
    wsum += w;
  }
  dsp::fft(a);
  std::vector<double> mag(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k)
    mag[k] = 2.0 * std::abs(a[k]) / wsum;
  return mag;
}

inline double toDb(double ratio) { return 20.0 * std::log10(ratio); }

inline double centsBetween(double f, double reference) { return 1200.0 * std::log2(f / reference); }

} // namespace cv9::test
