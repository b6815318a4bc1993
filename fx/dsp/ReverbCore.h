// Interface of the reverb's models with the settings they share, and the ring buffers and Schroeder
// all-pass they use.
#pragma once

#include "fx/dsp/Chunks.h"
#include "fx/dsp/FxMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace cv9::dsp {

class ReverbCore {
public:
  virtual ~ReverbCore() = default;
  virtual void prepare(double sampleRate) = 0;
  virtual void reset() = 0;
  virtual void setDecay(double seconds) = 0;
  virtual void setDamping(double amount) = 0;
  // 0..1, scales the gains of the model's input diffusers.
  void setDiffusion(double amount)
  {
    mDiffusion = fx::clamp01(amount);
    applyDiffusion();
  }
  virtual void process(double monoIn, double& outLeft, double& outRight) = 0;
  // The same over a run of frames; cores that can work a chunk at a time override it.
  virtual void processBlock(const double* monoIn, double* outLeft, double* outRight, int frames)
  {
    for (int i = 0; i < frames; ++i)
      process(monoIn[i], outLeft[i], outRight[i]);
  }

protected:
  virtual void applyDiffusion() = 0;

  double mSampleRate = 48000.0;
  double mDiffusion = 1.0;
};

// Base of the cores that work a chunk of frames at a time, in Core::processChunk(monoIn, outLeft,
// outRight, frames): one frame is a chunk of one, a block runs in chunks of at most mChunk frames.
template <class Core>
class ChunkedReverbCore : public ReverbCore {
public:
  void process(double monoIn, double& outLeft, double& outRight) final
  {
    self().processChunk(&monoIn, &outLeft, &outRight, 1);
  }
  void processBlock(const double* monoIn, double* outLeft, double* outRight, int frames) final
  {
    forEachChunk(frames, mChunk,
                 [&](int first, int n) { self().processChunk(monoIn + first, outLeft + first, outRight + first, n); });
  }

protected:
  int mChunk = 1; // frames the network may run at once (its chunkLimit once prepared)

private:
  Core& self() { return static_cast<Core&>(*this); }
};

namespace reverb {

// Delay length in samples for a time in seconds: trunc(s x sr + 0.5), clamped.
inline int lengthFor(double seconds, double sampleRate, int lo, int hi)
{
  return std::clamp(static_cast<int>(seconds * sampleRate + 0.5), lo, hi);
}

// A ring of samples as long as the rate needs: the smallest power of two above the farthest read
// (`reach` samples back), at most `period`. Made zeroed by prepare, which allocates and so runs only
// where the audio thread does not. Memory is addressed modulo the size. An index may count modulo
// the period (a power of two too, so a multiple of the size): interpolated reads then take their
// fraction from the same numbers whatever the size, and sound the same at every size.
struct Ring {
  std::vector<double> data;
  // Not an int: stores to the int indexes cannot change it, so a loop reads it once.
  std::size_t mask = 0;

  void prepare(int reach, int period)
  {
    int size = 1;
    while (size <= reach && size < period)
      size *= 2;
    std::vector<double>(static_cast<std::size_t>(size)).swap(data);
    mask = static_cast<std::size_t>(size - 1);
  }
  int size() const { return static_cast<int>(mask) + 1; }
  // Wraps any index, negative ones too, into the ring.
  std::size_t wrap(int i) const { return static_cast<std::size_t>(i) & mask; }
  double& operator[](int i) { return data[wrap(i)]; }
  double operator[](int i) const { return data[wrap(i)]; }
};

// Reads d samples back from index, which counts modulo the period N, with linear interpolation,
// in a ring of mask + 1 samples.
template <int N>
inline double readLinear(const double* buf, std::size_t mask, int index, double d)
{
  double p = index - d + N;
  if (p < 0.0)
    p += N;
  const int whole = static_cast<int>(p);
  const double frac = p - whole;
  const std::size_t i = static_cast<std::size_t>(whole) & mask;
  return buf[i] + (buf[(i + 1) & mask] - buf[i]) * frac;
}

template <int N>
inline double readLinear(const Ring& ring, int index, double d)
{
  return readLinear<N>(ring.data.data(), ring.mask, index, d);
}

// Splits `frames` consecutive positions of a ring from `from` into runs that do not wrap:
// body(t0, n, at) covers frames t0 .. t0 + n - 1 at positions at .. at + n - 1.
template <class Body>
inline void forEachRun(const Ring& ring, int from, int frames, Body&& body)
{
  const int size = ring.size();
  int at = static_cast<int>(ring.wrap(from));
  for (int t = 0; t < frames;) {
    const int n = std::min(frames - t, size - at);
    body(t, n, at);
    t += n;
    at = 0;
  }
}

// Clears the part of a ring that reads up to maxRead samples back from index 0 can reach
// before it is rewritten; the whole ring when a read could reach ahead of the writes.
inline void clearReadable(Ring& ring, int maxRead, bool readsAhead)
{
  double* buf = ring.data.data();
  const int n = ring.size();
  if (readsAhead || maxRead + 2 >= n) {
    std::fill(buf, buf + n, 0.0);
    return;
  }
  std::fill(buf + n - maxRead - 2, buf + n, 0.0);
  buf[0] = 0.0;
  buf[1] = 0.0;
}

// Per-line damping corners of the eight-line networks, spread around the knob's as 2^e_k.
inline constexpr double kDampingExponents[8] = {-0.25,      0.125,      0.25,      -0.125,
                                                -1.0 / 6.0, 1.0 / 24.0, 1.0 / 6.0, -1.0 / 24.0};

// Unnormalized 8-point Hadamard transform: row k has the sign (-1)^popcount(k & j). Three
// butterfly stages, pairs 1, 2 and 4 apart, written out so they compile to straight-line code.
inline void hadamard8(double* v)
{
  const double b0 = v[0] + v[1], b1 = v[0] - v[1], b2 = v[2] + v[3], b3 = v[2] - v[3];
  const double b4 = v[4] + v[5], b5 = v[4] - v[5], b6 = v[6] + v[7], b7 = v[6] - v[7];
  const double c0 = b0 + b2, c2 = b0 - b2, c1 = b1 + b3, c3 = b1 - b3;
  const double c4 = b4 + b6, c6 = b4 - b6, c5 = b5 + b7, c7 = b5 - b7;
  v[0] = c0 + c4;
  v[4] = c0 - c4;
  v[1] = c1 + c5;
  v[5] = c1 - c5;
  v[2] = c2 + c6;
  v[6] = c2 - c6;
  v[3] = c3 + c7;
  v[7] = c3 - c7;
}

// Schroeder all-pass on a ring: v = x - g r written at the index (silence as 0), output g v + r.
struct AllPass {
  Ring buf;
  int index;
  int length;
  double gain;

  // The ring for `length` (set first) at the rate in use, at most `period` long.
  void prepare(int period)
  {
    buf.prepare(length, period);
    index = 0;
  }

  double process(double input)
  {
    const double r = buf[index - length];
    const double v = fx::flushSilence(input - gain * r);
    buf[index] = v;
    index = static_cast<int>(buf.wrap(index + 1));
    return gain * v + r;
  }

  // The same over x[0 .. frames) in place. A run of at most `length` frames reads only what was
  // written before it, so its frames do not depend on each other.
  void processRun(double* x, int frames)
  {
    double* ring = buf.data.data();
    const int size = buf.size();
    for (int t = 0; t < frames;) {
      const int from = static_cast<int>(buf.wrap(index - length));
      const int n = std::min({frames - t, length, size - from, size - index});
      const double* in = ring + from;
      double* out = ring + index;
      double* io = x + t;
      for (int i = 0; i < n; ++i) {
        const double r = in[i];
        const double v = fx::flushSilence(io[i] - gain * r);
        out[i] = v;
        io[i] = gain * v + r;
      }
      index = static_cast<int>(buf.wrap(index + n));
      t += n;
    }
  }

  void clear()
  {
    clearReadable(buf, length, false);
    index = 0;
  }
};

} // namespace reverb
} // namespace cv9::dsp
