// Plate model of the reverb: four input diffusers and a figure-of-eight tank of two
// cross-coupled branches, read by fourteen fixed taps. Lengths are given at 29761 Hz and scaled.
#pragma once

#include "fx/dsp/ModulationMath.h"
#include "fx/dsp/ReverbCore.h"

namespace cv9::dsp {

class PlateCore final : public ReverbCore {
public:
  // The most the rings may hold (at the highest rates); prepare sizes them for the rate.
  static constexpr int kDiffuserSize = 4096;
  static constexpr int kTankSize = 65536;
  static constexpr double kReferenceRate = 29761.0;

  PlateCore();
  void prepare(double sampleRate) override;
  void reset() override;
  void setDecay(double seconds) override;
  void setDamping(double amount) override;
  void process(double monoIn, double& outLeft, double& outRight) override;
  void processBlock(const double* monoIn, double* outLeft, double* outRight, int frames) override;

  // Scaled lengths for checks: diffusers 0..3; tank lines in order A1, A2, A3, B1, B2, B3;
  // taps 0..6 left, 7..13 right.
  int diffuserLength(int k) const { return mDiffuser[k].length; }
  int tankLength(int k) const { return mTank[k].length; }
  int tapLength(int k) const { return mTap[k]; }
  double modulatedBase(int branch) const { return mMod[branch].base; }
  double modulationDepth() const { return mMod[0].depth; }
  double decayGain() const { return mDecayGain; }

private:
  struct Modulated {
    reverb::Ring buf;
    double base;
    double depth;
    double gain;
  };
  struct TankLine {
    reverb::Ring buf;
    int length;
    double gain; // all-pass lines only
  };

  // At the frame's position `index` (counting modulo kTankSize); taps read behind the next one.
  double modulatedAllPass(Modulated& ap, double input, double m, int index);
  double delay(TankLine& line, double input, int index);
  double allPass(TankLine& line, double input, int index);
  double tap(int line, int tapIndex, int next) const;
  int farthestRead(int line) const; // its length or its farthest tap
  void applyDiffusion() override;

  enum { kA1, kA2, kA3, kB1, kB2, kB3 };

  reverb::AllPass mDiffuser[4]{};
  Modulated mMod[2]{};
  TankLine mTank[6]{};
  std::size_t mModMask = 0, mMask = 0; // of the rings of mMod and of mTank (one size each)
  int mIndex = 0;                      // the tank's rings advance together, counting modulo kTankSize
  double mDampA = 0.0, mDampB = 0.0, mDampCoeff = 0.5;
  double mEndA = 0.0, mEndB = 0.0;
  double mPhase = 0.0, mIncrement = 0.0;
  fx::SinePhasor mLfo;
  int mTap[14]{};
  double mDecay = 3.0, mDecayGain = 0.5;
};

} // namespace cv9::dsp
