// One-pole high-pass filter of the voice ("HPF Cutoff").
#pragma once

namespace cv9::dsp {

class Voice;

class HighpassFilter {
public:
  void prepare(double sampleRate);
  void setCutoff(double hz);
  void reset();

  double process(double x)
  {
    const double y = (x + mLastOutput - mLastInput) * mCoefficient;
    mLastInput = x;
    mLastOutput = y;
    return y;
  }

  double cutoff() const { return mCutoff; }
  double coefficient() const { return mCoefficient; }

private:
  // The voice moves its sub-objects' per-sample state to and from vector lanes.
  friend class Voice;
  double mSampleRate = 48000.0;
  double mCutoff = 20.0;
  double mCoefficient = 0.0;
  double mLastInput = 0.0;
  double mLastOutput = 0.0;
};

} // namespace cv9::dsp
