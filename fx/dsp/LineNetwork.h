// The eight-line feedback delay network of the Hall and Room reverbs: modulated reads (sine taken
// after the phase advance), per-line damping and a Hadamard-mixed write back, run in chunks of
// frames that give the same result as running them one by one.
#pragma once

#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"
#include "fx/dsp/ReverbCore.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp::reverb {

// 2^e_k of the damping exponents, worked out once when the library loads (a glide sets the
// damping every few frames).
inline const double kDampingSpread[8] = {std::exp2(kDampingExponents[0]), std::exp2(kDampingExponents[1]),
                                         std::exp2(kDampingExponents[2]), std::exp2(kDampingExponents[3]),
                                         std::exp2(kDampingExponents[4]), std::exp2(kDampingExponents[5]),
                                         std::exp2(kDampingExponents[6]), std::exp2(kDampingExponents[7])};

// N is the period the index counts in (a power of two), the most a line's ring may hold.
template <int N>
struct LineNetwork {
  static constexpr int kLines = 8;
  static constexpr int kMaxChunk = 64;
  static_assert(kLines == 8, "one vector lane per line");

  Ring line[kLines];
  int index; // the eight lines advance together, counting modulo N
  int length[kLines];
  double dampState[kLines];
  double dampCoeff[kLines];
  double phase[kLines];
  double increment[kLines];
  fx::SinePhasorLanes lfo; // one lane per line

  // Lengths from seconds (clamped to [1, maxLength]), modulation phases k pi / 4 and rates, and
  // zeroed rings that hold a chunk beyond the longest length (modulation, interpolation and output
  // taps read after a chunk's writes); allocates.
  void prepare(const double (&seconds)[kLines], const double (&hz)[kLines], double sampleRate, int maxLength)
  {
    int longest = 1;
    for (int k = 0; k < kLines; ++k) {
      length[k] = lengthFor(seconds[k], sampleRate, 1, maxLength);
      longest = std::max(longest, length[k]);
    }
    for (int k = 0; k < kLines; ++k) {
      line[k].prepare(longest + kMaxChunk, N); // one size, so the lines share their positions
      phase[k] = k * fx::kPi / 4.0;
      increment[k] = fx::kTwoPi * hz[k] / sampleRate;
      lfo.setIncrement(k, increment[k]);
      lfo.sync(k, phase[k]);
    }
  }

  // The knob's damping corner f, spread per line as f 2^e_k.
  void setDampingCorner(double f, double sampleRate)
  {
    for (int k = 0; k < kLines; ++k)
      dampCoeff[k] = fx::lowPassCoeff(f * kDampingSpread[k], sampleRate);
  }

  // Clears what reads up to length + reach back can see (reach covers modulation and
  // interpolation) and the damping states; the modulation phases run on.
  void clear(int reach)
  {
    for (int k = 0; k < kLines; ++k) {
      clearReadable(line[k], length[k] + reach, length[k] < 8);
      dampState[k] = 0.0;
    }
    index = 0;
  }

  // The most frames one chunk may hold. Reads reach no nearer than length - reach samples behind
  // a frame's write, and output taps read after the chunk's writes reach at most tapReach behind
  // it: within the limit no read sees a write of its own chunk that the frame-by-frame order
  // would not have shown it, or misses one it would. A chunk of one frame is that order itself.
  int chunkLimit(int reach, int tapReach) const
  {
    const int size = line[0].size();
    int shortest = N;
    for (int k = 0; k < kLines; ++k)
      shortest = std::min(shortest, length[k]);
    return std::clamp(std::min(shortest - reach, size - tapReach), 1, kMaxChunk);
  }

  // Advances the modulation over `frames` frames (at most chunkLimit) and gives each line's
  // damped read, (length + depth sin(phase)) back: y[t][k] for line k at frame t. Line by line
  // over the chunk, so each line's reads stream through memory.
  void readChunk(double depth, int frames, double (*y)[kLines])
  {
    double m[kMaxChunk][kLines];
    for (int t = 0; t < frames; ++t) {
      bool wrapped[kLines];
      for (int k = 0; k < kLines; ++k) {
        const double p = phase[k] + increment[k];
        wrapped[k] = p > fx::kTwoPi;
        phase[k] = wrapped[k] ? p - fx::kTwoPi : p;
      }
      lfo.follow(phase, wrapped);
      for (int k = 0; k < kLines; ++k)
        m[t][k] = depth * lfo.s[k]; // the sine after the advance
    }
    for (int k = 0; k < kLines; ++k) {
      const double base = length[k];
      for (int t = 0; t < frames; ++t)
        y[t][k] = readLinear<N>(line[k], (index + t) & (N - 1), base + m[t][k]);
    }
    double state[kLines]; // a local copy: the stores to y cannot alias it
    std::copy(dampState, dampState + kLines, state);
    for (int t = 0; t < frames; ++t) {
      for (int k = 0; k < kLines; ++k) {
        state[k] = fx::flushSilence(state[k] + (y[t][k] - state[k]) * dampCoeff[k]);
        y[t][k] = state[k];
      }
    }
    std::copy(state, state + kLines, dampState);
  }

  // Writes scale x (Hadamard of y[t]) + input[t] into every line for each frame of the chunk
  // (silence as 0, so a tail ends in zeros), then advances. y is overwritten.
  void writeChunk(double (*y)[kLines], double scale, const double* input, int frames)
  {
    for (int t = 0; t < frames; ++t)
      hadamard8(y[t]);
    forEachRun(line[0], index, frames, [&](int t0, int n, int at) {
      for (int k = 0; k < kLines; ++k) {
        double* out = line[k].data.data() + at;
        for (int t = 0; t < n; ++t)
          out[t] = fx::flushSilence(scale * y[t0 + t][k] + input[t0 + t]);
      }
    });
    index = (index + frames) & (N - 1);
  }
};

} // namespace cv9::dsp::reverb
