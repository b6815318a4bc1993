// The tone engine's low-frequency oscillators, the tempo-sync divisions, and the per-voice delay
// and fade-in of the LFO.
#pragma once

#include <array>
#include <cstdint>

namespace cv9::dsp {

class Voice;

enum class LfoWave : std::uint8_t { Triangle = 0, SawUp = 1, SawDown = 2, Square = 3, Random = 4 };

// Length of one LFO cycle in beats for each sync division ("8/1" .. "1/64T").
inline constexpr std::array<double, 22> kTempoSyncBeats = {
    32.0, 16.0,  8.0,       4.0,  3.0,    2.0,       1.5,   4.0 / 3.0, 1.0,        0.75,   2.0 / 3.0,
    0.5,  0.375, 1.0 / 3.0, 0.25, 0.1875, 1.0 / 6.0, 0.125, 0.09375,   1.0 / 12.0, 0.0625, 1.0 / 24.0};

class Lfo {
public:
  void prepare(double sampleRate);
  void reset();
  void reseed();
  void setRate(double hz);
  void setRandomRate(double hz);
  double tick();
  // n ticks' values into out (the same values and state as n calls of tick).
  void fill(double* out, int n);

  LfoWave wave = LfoWave::Triangle;

  double rate() const { return mIncrement * mSampleRate; }
  double randomRate() const { return mRandomRate; }
  double phase() const { return mPhase; }
  double lastValue() const { return mLastValue; }

private:
  void stepGenerator();
  template <LfoWave W>
  void fillWith(double* out, int n);

  double mSampleRate = 48000.0;
  double mPhase = 0.0;
  double mIncrement = 5.0 / 48000.0;
  double mRandomRate = 5.0;
  double mRandomIncrement = 5.0 / 48000.0;
  double mLastValue = 0.0;
  std::uint32_t mGenerator = 0xC0FFEEu;
  double mHeldRandom = 0.0;
  double mPreviousPhase = 0.0;
};

class LfoFade {
public:
  void prepare(double sampleRate);
  void setDelay(double ms);
  void noteOn();
  double tick();
  void reset();

  double delayMs() const { return mDelayMs; }
  double level() const { return mLevel; }

private:
  // The voice moves its sub-objects' per-sample state to and from vector lanes.
  friend class Voice;
  double mSampleRate = 48000.0;
  double mDelayMs = 0.0;
  double mDelaySamples = 0.0;
  double mFadeIncrement = 1.0;
  double mCountdown = 0.0;
  double mLevel = 1.0;
};

} // namespace cv9::dsp
