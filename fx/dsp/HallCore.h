// Hall model of the reverb: four input all-passes, an eight-line feedback delay network mixed by
// a Hadamard matrix with modulated reads, 24 output taps and a gentle bass cut.
#pragma once

#include "fx/dsp/LineNetwork.h"
#include "fx/dsp/ReverbCore.h"

namespace cv9::dsp {

class HallCore final : public ChunkedReverbCore<HallCore> {
public:
  // The most the rings may hold (at the highest rates); prepare sizes them for the rate.
  static constexpr int kAllPassSize = 8192;
  static constexpr int kLineSize = 32768;
  static constexpr int kLines = 8;

  HallCore();
  void prepare(double sampleRate) override;
  void reset() override;
  void setDecay(double seconds) override;
  void setDamping(double amount) override;

  int allPassLength(int k) const { return mAllPass[k].length; }
  int lineLength(int k) const { return mNet.length[k]; }
  double loopGain() const { return mLoopGain; }

private:
  friend ChunkedReverbCore<HallCore>;
  void applyDiffusion() override;
  void processChunk(const double* monoIn, double* outLeft, double* outRight, int frames);

  reverb::AllPass mAllPass[4]{};
  reverb::LineNetwork<kLineSize> mNet{};
  // The 24 output taps: whole samples back and the weight of the older neighbour.
  int mTapWhole[3][kLines]{};
  double mTapFrac[3][kLines]{};
  double mLowL = 0.0, mLowR = 0.0, mBassCoeff = 0.0;
  double mDecay = 4.0, mLoopGain = 0.7;
};

} // namespace cv9::dsp
