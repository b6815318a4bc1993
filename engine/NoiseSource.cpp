// Base-rate noise and its interpolation to the internal rate.
#include "engine/NoiseSource.h"

namespace cv9::dsp {

NoiseSource::NoiseSource()
    : mFirst(HalfbandDecimator::kCoefficients12), mLater{HalfbandStage<4>(HalfbandDecimator::kCoefficients4),
                                                         HalfbandStage<4>(HalfbandDecimator::kCoefficients4),
                                                         HalfbandStage<4>(HalfbandDecimator::kCoefficients4)}
{
  mNoise.waveform = OscWaveform::Noise;
}

// The noise's colouring, its white source's spectrum and its level are set per sample of the rate
// it runs at; run at 96 or 192 kHz they moved its 1/3-octave bands by up to 2 dB below 12 kHz and
// 1.6-3.3 dB at 16-20 kHz against 48 kHz. The internal rate is halved while it stays at or above
// 44.1 kHz; rates that are no power-of-two multiple of 44.1 or 48 kHz land on a base of their own.
void NoiseSource::prepare(double sampleRate)
{
  const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
  mFactor = 1;
  while (mFactor < kMaxFactor && rate / (2.0 * mFactor) >= 44100.0)
    mFactor *= 2;
  mNoise.prepare(rate / mFactor);
  reset();
}

void NoiseSource::reset()
{
  mNoise.reset();
  mFirst.reset();
  for (HalfbandStage<4>& s : mLater)
    s.reset();
  mNext = mFactor;
}

double NoiseSource::tick()
{
  if (mFactor == 1)
    return mNoise.tick();
  if (mNext == mFactor)
    refill();
  return mRun[static_cast<std::size_t>(mNext++)];
}

// One generated sample to mFactor internal ones, a halving stage at a time (the sharp one first, where
// the base rate's images lie closest).
void NoiseSource::refill()
{
  std::array<double, kMaxFactor> from{};
  mFirst.interpolate(mNoise.tick(), mRun[0], mRun[1]);
  int count = 2;
  for (int s = 0; count < mFactor; ++s, count *= 2) {
    for (int i = 0; i < count; ++i)
      from[static_cast<std::size_t>(i)] = mRun[static_cast<std::size_t>(i)];
    for (int i = 0; i < count; ++i)
      mLater[static_cast<std::size_t>(s)].interpolate(from[static_cast<std::size_t>(i)],
                                                      mRun[static_cast<std::size_t>(2 * i)],
                                                      mRun[static_cast<std::size_t>(2 * i + 1)]);
  }
  mNext = 0;
}

} // namespace cv9::dsp
