// Interface of the reverb's models, and the ring buffers and Schroeder all-pass they share.
#pragma once

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cv9::dsp {

class ReverbCore {
public:
  virtual ~ReverbCore() = default;
  virtual void prepare(double sampleRate) = 0;
  virtual void reset() = 0;
  virtual void setDecay(double seconds) = 0;
  virtual void setDamping(double amount) = 0;
  virtual void setDiffusion(double amount) = 0;
  virtual void process(double monoIn, double& outLeft, double& outRight) = 0;
};

namespace reverb {

// Delay length in samples for a time in seconds: trunc(s x sr + 0.5), clamped.
inline int lengthFor(double seconds, double sampleRate, int lo, int hi)
{
  return std::clamp(static_cast<int>(seconds * sampleRate + 0.5), lo, hi);
}

// Reads d samples back from index in a power-of-two ring, with linear interpolation.
template <int N>
inline double readLinear(const double (&buf)[N], int index, double d)
{
  double p = index - d + N;
  if (p < 0.0)
    p += N;
  const int whole = static_cast<int>(p);
  const double frac = p - whole;
  const int i = whole & (N - 1);
  return buf[i] + (buf[(i + 1) & (N - 1)] - buf[i]) * frac;
}

// Clears the part of a ring that reads up to maxRead samples back from index 0 can reach
// before it is rewritten; the whole ring when a read could reach ahead of the writes.
template <int N>
inline void clearReadable(double (&buf)[N], int maxRead, bool readsAhead)
{
  if (readsAhead || maxRead + 2 >= N) {
    std::fill(buf, buf + N, 0.0);
    return;
  }
  std::fill(buf + N - maxRead - 2, buf + N, 0.0);
  buf[0] = 0.0;
  buf[1] = 0.0;
}

// Per-line damping corners of the eight-line networks, spread around the knob's as 2^e_k.
inline constexpr double kDampingExponents[8] = {-0.25, 0.125, 0.25, -0.125, -1.0 / 6.0, 1.0 / 24.0, 1.0 / 6.0, -1.0 / 24.0};

// Unnormalized 8-point Hadamard transform: row k has the sign (-1)^popcount(k & j).
inline void hadamard8(double* v)
{
  for (int h = 1; h < 8; h <<= 1) {
    for (int i = 0; i < 8; i += h << 1) {
      for (int j = i; j < i + h; ++j) {
        const double a = v[j], b = v[j + h];
        v[j] = a + b;
        v[j + h] = a - b;
      }
    }
  }
}

// Schroeder all-pass on a ring: v = x - g r written at the index, output g v + r.
template <int N>
struct AllPass {
  double buf[N];
  int index;
  int length;
  double gain;

  double process(double input)
  {
    const double r = buf[(index - length) & (N - 1)];
    const double v = input - gain * r;
    buf[index] = v;
    index = (index + 1) & (N - 1);
    return gain * v + r;
  }

  void clear()
  {
    clearReadable(buf, length, false);
    index = 0;
  }
};

} // namespace reverb
} // namespace cv9::dsp
