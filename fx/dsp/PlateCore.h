// Plate model of the reverb: four input diffusers and a figure-of-eight tank of two
// cross-coupled branches, read by fourteen fixed taps. Lengths are given at 29761 Hz and scaled.
#pragma once

#include "fx/dsp/ModulationMath.h"
#include "fx/dsp/ReverbCore.h"

namespace cv9::dsp {

class PlateCore final : public ReverbCore {
public:
  static constexpr int kDiffuserSize = 4096;
  static constexpr int kTankSize = 65536;
  static constexpr double kReferenceRate = 29761.0;

  PlateCore();
  void prepare(double sampleRate) override;
  void reset() override;
  void setDecay(double seconds) override;
  void setDamping(double amount) override;
  void process(double monoIn, double& outLeft, double& outRight) override;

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
    double buf[kTankSize];
    int index;
    double base;
    double depth;
    double gain;
  };
  struct TankLine {
    double buf[kTankSize];
    int index;
    int length;
    double gain; // all-pass lines only
  };

  double modulatedAllPass(Modulated& ap, double input, double m);
  static double delay(TankLine& line, double input);
  static double allPass(TankLine& line, double input);
  double tap(int line, int tapIndex) const;
  void applyDiffusion() override;

  enum { kA1, kA2, kA3, kB1, kB2, kB3 };

  reverb::AllPass<kDiffuserSize> mDiffuser[4]{};
  Modulated mMod[2]{};
  TankLine mTank[6]{};
  double mDampA = 0.0, mDampB = 0.0, mDampCoeff = 0.5;
  double mEndA = 0.0, mEndB = 0.0;
  double mPhase = 0.0, mIncrement = 0.0;
  fx::SinePhasor mLfo;
  int mTap[14]{};
  double mDecay = 3.0, mDecayGain = 0.5;
};

} // namespace cv9::dsp
