// Room model of the reverb: three input all-passes, twelve early-reflection taps and a short
// eight-line network; it decays twice as fast as the knob says.
#pragma once

#include "fx/dsp/LineNetwork.h"
#include "fx/dsp/ReverbCore.h"

namespace cv9::dsp {

class RoomCore final : public ChunkedReverbCore<RoomCore> {
public:
  static constexpr int kRingSize = 8192; // the most a ring may hold; prepare sizes them for the rate
  static constexpr int kLines = 8;

  RoomCore();
  void prepare(double sampleRate) override;
  void reset() override;
  void setDecay(double seconds) override;
  void setDamping(double amount) override;

  int allPassLength(int k) const { return mAllPass[k].length; }
  int earlyTap(int k) const { return mTap[k]; } // 0..5 left, 6..11 right
  int lineLength(int k) const { return mNet.length[k]; }
  double loopGain() const { return mLoopGain; }

private:
  friend ChunkedReverbCore<RoomCore>;
  void applyDiffusion() override;
  void processChunk(const double* monoIn, double* outLeft, double* outRight, int frames);

  reverb::AllPass mAllPass[3]{};
  reverb::Ring mEarly;
  int mEarlyIndex = 0;
  int mTap[12]{};
  double mEarlyL = 0.0, mEarlyR = 0.0, mEarlyCoeff = 1.0;
  reverb::LineNetwork<kRingSize> mNet{};
  double mDecay = 1.0, mLoopGain = 0.5;
};

} // namespace cv9::dsp
