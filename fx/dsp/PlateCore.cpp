// Plate model of the reverb: diffusers and a figure-of-eight tank with fourteen output taps.
#include "fx/dsp/PlateCore.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

namespace {

constexpr int kDiffuserRef[4] = {142, 107, 379, 277};
constexpr int kModRef[2] = {672, 908};
constexpr int kModDepthRef = 8;
constexpr int kTankRef[6] = {4453, 1800, 3720, 4217, 2656, 3163}; // A1 A2 A3 B1 B2 B3
// Output taps: the tank line each reads and its reference length.
constexpr int kTapLine[14] = {3, 3, 4, 5, 0, 1, 2, 0, 0, 1, 2, 3, 4, 5};
constexpr int kTapRef[14] = {266, 2974, 1913, 1996, 1990, 187, 1066, 353, 3627, 1228, 2673, 2111, 335, 121};
constexpr double kTapSign[14] = {1, 1, -1, 1, -1, -1, -1, 1, 1, -1, 1, -1, -1, -1};

int scaled(double b, int n, int hi) { return std::clamp(static_cast<int>(b * n + 0.5), 1, hi); }

} // namespace

PlateCore::PlateCore()
{
  for (auto& d : mDiffuser)
    d.gain = 0.7;
  for (auto& m : mMod)
    m.gain = -0.7;
  mTank[kA2].gain = 0.7;
  mTank[kB2].gain = 0.7;
}

void PlateCore::applyDiffusion()
{
  mDiffuser[0].gain = mDiffuser[1].gain = 0.75 * mDiffusion;
  mDiffuser[2].gain = mDiffuser[3].gain = 0.625 * mDiffusion;
}

void PlateCore::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  const double b = mSampleRate / kReferenceRate;
  for (int k = 0; k < 4; ++k)
    mDiffuser[k].length = scaled(b, kDiffuserRef[k], 4092);
  for (int k = 0; k < 2; ++k) {
    mMod[k].base = scaled(b, kModRef[k], 65532);
    mMod[k].depth = scaled(b, kModDepthRef, 65532);
    mMod[k].gain = -0.7;
  }
  for (int k = 0; k < 6; ++k)
    mTank[k].length = scaled(b, kTankRef[k], 65532);
  for (int k = 0; k < 14; ++k)
    mTap[k] = scaled(b, kTapRef[k], 65532);
  mTank[kA2].gain = 0.5;
  mTank[kB2].gain = 0.5;
  mIncrement = fx::kTwoPi * 0.7 / mSampleRate;
  mLfo.setIncrement(mIncrement);
  applyDiffusion();
  setDecay(mDecay);
  for (auto& d : mDiffuser)
    std::fill(std::begin(d.buf), std::end(d.buf), 0.0);
  for (auto& m : mMod)
    std::fill(std::begin(m.buf), std::end(m.buf), 0.0);
  for (auto& t : mTank)
    std::fill(std::begin(t.buf), std::end(t.buf), 0.0);
  reset();
}

void PlateCore::reset()
{
  for (auto& d : mDiffuser)
    d.clear();
  for (auto& m : mMod) {
    const double maxRead = m.base + m.depth + 2.0;
    reverb::clearReadable(m.buf, static_cast<int>(maxRead), false);
    m.index = 0;
  }
  for (int k = 0; k < 6; ++k) {
    int maxRead = mTank[k].length;
    for (int t = 0; t < 14; ++t) {
      if (kTapLine[t] == k)
        maxRead = std::max(maxRead, mTap[t]);
    }
    reverb::clearReadable(mTank[k].buf, maxRead, false);
    mTank[k].index = 0;
  }
  mDampA = mDampB = 0.0;
  mEndA = mEndB = 0.0;
  mPhase = 0.0;
  mLfo.sync(mPhase);
}

void PlateCore::setDecay(double seconds)
{
  mDecay = std::max(seconds, 1e-6);
  mDecayGain = std::clamp(std::pow(10.0, -1.0881186788078356 / mDecay), 0.05, 0.95);
}

void PlateCore::setDamping(double amount)
{
  const double f = 200.0 * std::pow(80.0, 1.0 - fx::clamp01(amount));
  mDampCoeff = fx::lowPassCoeff(f, mSampleRate);
}

inline double PlateCore::modulatedAllPass(Modulated& ap, double input, double m)
{
  const double d = std::max(1.0, ap.base + ap.depth * m);
  const double r = reverb::readLinear(ap.buf, ap.index, d);
  const double v = input - ap.gain * r;
  ap.buf[ap.index] = v;
  ap.index = (ap.index + 1) & (kTankSize - 1);
  return ap.gain * v + r;
}

inline double PlateCore::delay(TankLine& line, double input)
{
  const double r = line.buf[(line.index - line.length) & (kTankSize - 1)];
  line.buf[line.index] = input;
  line.index = (line.index + 1) & (kTankSize - 1);
  return r;
}

inline double PlateCore::allPass(TankLine& line, double input)
{
  const double r = line.buf[(line.index - line.length) & (kTankSize - 1)];
  const double v = input - line.gain * r;
  line.buf[line.index] = v;
  line.index = (line.index + 1) & (kTankSize - 1);
  return line.gain * v + r;
}

double PlateCore::tap(int line, int tapIndex) const
{
  const TankLine& t = mTank[line];
  return t.buf[(t.index - mTap[tapIndex]) & (kTankSize - 1)];
}

void PlateCore::process(double monoIn, double& outLeft, double& outRight)
{
  double u = monoIn;
  for (auto& d : mDiffuser)
    u = d.process(u);

  const double sA = mLfo.s; // the sine before the advance
  const double sB = -sA;    // sin(phase + pi)
  mPhase += mIncrement;
  const bool wrapped = mPhase >= fx::kTwoPi;
  if (wrapped)
    mPhase -= fx::kTwoPi;
  mLfo.follow(mPhase, wrapped);

  const double a = modulatedAllPass(mMod[0], mDecayGain * mEndB + u, sA);
  const double r1 = delay(mTank[kA1], a);
  mDampA += (r1 - mDampA) * mDampCoeff;
  const double w = allPass(mTank[kA2], mDampA * mDecayGain);
  const double r3 = delay(mTank[kA3], w);

  const double aB = modulatedAllPass(mMod[1], mDecayGain * mEndA + u, sB);
  const double r1B = delay(mTank[kB1], aB);
  mDampB += (r1B - mDampB) * mDampCoeff;
  const double wB = allPass(mTank[kB2], mDampB * mDecayGain);
  const double r3B = delay(mTank[kB3], wB);

  mEndA = r3;
  mEndB = r3B;

  double left = 0.0, right = 0.0;
  for (int t = 0; t < 7; ++t)
    left += kTapSign[t] * tap(kTapLine[t], t);
  for (int t = 7; t < 14; ++t)
    right += kTapSign[t] * tap(kTapLine[t], t);
  outLeft = 0.6 * left;
  outRight = 0.6 * right;
}

} // namespace cv9::dsp
