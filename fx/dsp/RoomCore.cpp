// Room model of the reverb: diffusers, early reflections and a short eight-line network.
#include "fx/dsp/RoomCore.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

namespace {

constexpr double kAllPassSeconds[3] = {0.0007, 0.00885, 0.0217};
constexpr double kAllPassGains[3] = {0.5, 0.5, 0.625};
constexpr double kTapSeconds[12] = {0.005, 0.0097, 0.0142, 0.0186, 0.0234, 0.0301,
                                    0.0063, 0.0115, 0.0159, 0.021, 0.0267, 0.0335};
constexpr double kLineSeconds[8] = {0.019, 0.022, 0.025, 0.028, 0.031, 0.034, 0.037, 0.041};
constexpr double kModHz[8] = {0.71, 0.83, 0.97, 1.13, 1.27, 1.41, 1.55, 0.89};
constexpr double kModDepth = 5.0;

} // namespace

RoomCore::RoomCore()
{
  for (auto& ap : mAllPass)
    ap.gain = 0.5;
}

void RoomCore::applyDiffusion()
{
  for (int k = 0; k < 3; ++k)
    mAllPass[k].gain = mDiffusion * kAllPassGains[k];
}

void RoomCore::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  for (int k = 0; k < 3; ++k)
    mAllPass[k].length = reverb::lengthFor(kAllPassSeconds[k], mSampleRate, 1, 8188);
  for (int k = 0; k < 12; ++k)
    mTap[k] = reverb::lengthFor(kTapSeconds[k], mSampleRate, 1, 8188);
  for (int k = 0; k < kLines; ++k) {
    mLength[k] = reverb::lengthFor(kLineSeconds[k], mSampleRate, 1, 8184);
    mPhase[k] = k * fx::kPi / 4.0;
    mIncrement[k] = fx::kTwoPi * kModHz[k] / mSampleRate;
    mLfo[k].setIncrement(mIncrement[k]);
    mLfo[k].sync(mPhase[k]);
  }
  applyDiffusion();
  setDecay(mDecay * 2.0);
  mEarlyCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
  for (auto& line : mLine)
    std::fill(std::begin(line), std::end(line), 0.0);
  for (auto& ap : mAllPass)
    std::fill(std::begin(ap.buf), std::end(ap.buf), 0.0);
  std::fill(std::begin(mEarly), std::end(mEarly), 0.0);
  reset();
}

void RoomCore::reset()
{
  for (auto& ap : mAllPass)
    ap.clear();
  int maxTap = 1;
  for (int t : mTap)
    maxTap = std::max(maxTap, t);
  reverb::clearReadable(mEarly, maxTap, false);
  mEarlyIndex = 0;
  mEarlyL = mEarlyR = 0.0;
  for (int k = 0; k < kLines; ++k) {
    reverb::clearReadable(mLine[k], mLength[k] + 6, mLength[k] < 8);
    mDampState[k] = 0.0;
  }
  mIndex = 0;
}

void RoomCore::setDecay(double seconds)
{
  mDecay = std::max(seconds / 2.0, 1e-6);
  mLoopGain = std::clamp(std::pow(10.0, -0.088875 / mDecay), 0.05, 0.97);
}

void RoomCore::setDamping(double amount)
{
  const double a = std::pow(fx::clamp01(amount), 0.85);
  const double f = 200.0 * std::pow(40.0, 1.0 - a);
  for (int k = 0; k < kLines; ++k)
    mDampCoeff[k] = fx::lowPassCoeff(f * std::exp2(reverb::kDampingExponents[k]), mSampleRate);
}

void RoomCore::setDiffusion(double amount)
{
  mDiffusion = fx::clamp01(amount);
  applyDiffusion();
}

void RoomCore::process(double monoIn, double& outLeft, double& outRight)
{
  double d = monoIn;
  for (auto& ap : mAllPass)
    d = ap.process(d);

  mEarly[mEarlyIndex] = d;
  mEarlyIndex = (mEarlyIndex + 1) & (kRingSize - 1);
  double erL = 0.0, erR = 0.0;
  for (int k = 0; k < 6; ++k) {
    erL += mEarly[(mEarlyIndex - mTap[k]) & (kRingSize - 1)];
    erR += mEarly[(mEarlyIndex - mTap[k + 6]) & (kRingSize - 1)];
  }
  const double erScale = 1.0 / std::sqrt(6.0);
  mEarlyL += (erL * erScale - mEarlyL) * mEarlyCoeff;
  mEarlyR += (erR * erScale - mEarlyR) * mEarlyCoeff;

  double m[kLines];
  for (int k = 0; k < kLines; ++k) {
    mPhase[k] += mIncrement[k];
    const bool wrapped = mPhase[k] > fx::kTwoPi;
    if (wrapped)
      mPhase[k] -= fx::kTwoPi;
    mLfo[k].follow(mPhase[k], wrapped);
    m[k] = kModDepth * mLfo[k].s; // the sine after the advance
  }

  double y[kLines];
  for (int k = 0; k < kLines; ++k) {
    const double s = reverb::readLinear(mLine[k], mIndex, mLength[k] + m[k]);
    mDampState[k] += (s - mDampState[k]) * mDampCoeff[k];
    y[k] = mDampState[k];
  }
  const double lateL = y[0] + y[2] + y[4] + y[6];
  const double lateR = y[1] + y[3] + y[5] + y[7];

  reverb::hadamard8(y);
  const double scale = mLoopGain / std::sqrt(8.0);
  for (int k = 0; k < kLines; ++k)
    mLine[k][mIndex] = scale * y[k] + d;
  mIndex = (mIndex + 1) & (kRingSize - 1);

  outLeft = lateL * 0.5 * 0.35 + mEarlyL * 0.65;
  outRight = lateR * 0.5 * 0.35 + mEarlyR * 0.65;
}

} // namespace cv9::dsp
