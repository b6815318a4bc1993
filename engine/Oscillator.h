// The voice's oscillator: band-limited triangle, saw, pulse and square with hard sync, plus the
// coloured noise that the shared noise source generates.
#pragma once

#include "dsp/Biquad.h"

#include <array>
#include <cstdint>

namespace cv9::dsp {

class Voice;

enum class OscWaveform : std::uint8_t { Triangle = 0, Sawtooth = 1, Pulse = 2, Square = 3, Noise = 4 };

// Band-limiting residuals: a step (saw and pulse edges) and a ramp (triangle corners).
double polyBlep(double t, double dt);
double polyBlamp(double u);

class Oscillator {
public:
  Oscillator();

  void prepare(double sampleRate);
  // Time constant, in samples, of the level dip a hard sync leaves.
  static double syncDipTau(double sampleRate) { return 4.0 * sampleRate / 96000.0; }
  void reset();
  void setFrequency(double hz);
  void setPhase(double p);
  void setPulseWidth(double w);
  double tick();
  double tickExternalNoise(double noise);
  void hardSync(double fraction);

  OscWaveform waveform = OscWaveform::Sawtooth;

  double phase() const { return mPhase; }
  double increment() const { return mIncrement; }
  bool wrapped() const { return mWrapped != 0; }
  double lastOutput() const { return mLastOutput; }
  double sampleRate() const { return mSampleRate; }
  double pulseWidth() const { return mPulseWidth; }
  double noiseGain() const { return mNoiseGain; }

private:
  // The voice moves its sub-objects' per-sample state to and from vector lanes.
  friend class Voice;
  double renderTriangle(double p, double dt);
  double renderPulse(double p, double dt, double width) const;
  double nextNoise();
  void updateColouring(double dt);
  void designNoiseFilters();
  void designShelf(Biquad& section, double frequency, double gainDb, double q) const;
  void clearRunningState();

  double mSampleRate = 48000.0;
  double mPhase = 0.0;
  double mIncrement = 0.0;
  double mPulseWidth = 0.5;
  std::uint8_t mWrapped = 0;
  double mLastOutput = 0.0;
  double mPreviousPhase = 0.0;
  std::uint8_t mSyncPending = 0;
  double mSyncValue = 0.0;

  double mDipCounter = 1e9;
  double mTau = 4.0;

  std::array<double, 13> mHarmonicGains{};
  std::array<double, 15> mColourCoefficients{};
  std::uint8_t mColourActive = 0;
  double mColourIncrement = -1.0;
  std::uint8_t mColourAllUnity = 0;

  std::uint32_t mWhiteRegister = 0xACE1u;
  double mWhiteAccumulator = 0.0;
  double mWhiteStep = 0.0;
  double mWhiteValue = 0.0;
  double mNoiseGain = 3.18;
  std::uint8_t mWanderRegister = 0x77u;
  double mWanderAccumulator = 0.0;
  double mWanderStep = 0.0;
  double mWanderDepth = 0.5;
  double mWanderGain = 0.0;
  double mWanderCoefficient = 1.0;
  std::uint32_t mRumbleRegister = 0x123456u;
  double mRumbleAccumulator = 0.0;
  double mRumbleStep = 0.0;
  double mRumbleValue = 0.0;
  std::array<Biquad, 5> mNoiseFilters{};
  double mNoiseSmoothed = 0.0;
  double mNoiseSmoothCoefficient = 1.0;
};

} // namespace cv9::dsp
