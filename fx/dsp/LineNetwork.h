// The eight-line feedback delay network of the Hall and Room reverbs: modulated reads (sine taken
// after the phase advance), per-line damping and a Hadamard-mixed write back.
#pragma once

#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"
#include "fx/dsp/ReverbCore.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cv9::dsp::reverb {

// N is the ring size of each line (a power of two).
template <int N>
struct LineNetwork {
  static constexpr int kLines = 8;

  double line[kLines][N];
  int index; // the eight lines advance together
  int length[kLines];
  double dampState[kLines];
  double dampCoeff[kLines];
  double phase[kLines];
  double increment[kLines];
  fx::SinePhasor lfo[kLines];

  // Lengths from seconds (clamped to [1, maxLength]), modulation phases k pi / 4 and rates.
  void prepare(const double (&seconds)[kLines], const double (&hz)[kLines], double sampleRate, int maxLength)
  {
    for (int k = 0; k < kLines; ++k) {
      length[k] = lengthFor(seconds[k], sampleRate, 1, maxLength);
      phase[k] = k * fx::kPi / 4.0;
      increment[k] = fx::kTwoPi * hz[k] / sampleRate;
      lfo[k].setIncrement(increment[k]);
      lfo[k].sync(phase[k]);
    }
  }

  // The knob's damping corner f, spread per line as f 2^e_k.
  void setDampingCorner(double f, double sampleRate)
  {
    for (int k = 0; k < kLines; ++k)
      dampCoeff[k] = fx::lowPassCoeff(f * std::exp2(kDampingExponents[k]), sampleRate);
  }

  void clearAll()
  {
    for (auto& l : line)
      std::fill(std::begin(l), std::end(l), 0.0);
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

  // Advances the modulation and gives each line's damped read, (length + depth sin(phase)) back.
  void read(double depth, double (&y)[kLines])
  {
    double m[kLines];
    for (int k = 0; k < kLines; ++k) {
      phase[k] += increment[k];
      const bool wrapped = phase[k] > fx::kTwoPi;
      if (wrapped)
        phase[k] -= fx::kTwoPi;
      lfo[k].follow(phase[k], wrapped);
      m[k] = depth * lfo[k].s; // the sine after the advance
    }
    for (int k = 0; k < kLines; ++k) {
      const double s = readLinear(line[k], index, length[k] + m[k]);
      dampState[k] += (s - dampState[k]) * dampCoeff[k];
      y[k] = dampState[k];
    }
  }

  // Writes scale x (Hadamard of y) + input into every line, then advances. y is overwritten.
  void feedback(double (&y)[kLines], double scale, double input)
  {
    hadamard8(y);
    for (int k = 0; k < kLines; ++k)
      line[k][index] = scale * y[k] + input;
    index = (index + 1) & (N - 1);
  }
};

} // namespace cv9::dsp::reverb
