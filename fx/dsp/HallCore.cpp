// Hall model of the reverb: diffusers, an eight-line Hadamard network, 24 taps, bass cut.
#include "fx/dsp/HallCore.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

namespace {

constexpr double kAllPassSeconds[4] = {0.0047, 0.0098, 0.0175, 0.0314};
constexpr double kAllPassGains[4] = {0.65, 0.6, 0.55, 0.5};
constexpr double kLineSeconds[8] = {0.065, 0.078, 0.092, 0.107, 0.121, 0.134, 0.149, 0.165};
constexpr double kModHz[8] = {0.41, 0.59, 0.71, 0.89, 1.03, 1.19, 1.31, 1.49};
constexpr double kModDepth = 3.0;
constexpr double kTapFactors[3] = {0.6, 0.85, 1.0};

} // namespace

HallCore::HallCore()
{
  for (auto& ap : mAllPass)
    ap.gain = 0.5;
}

void HallCore::applyDiffusion()
{
  for (int k = 0; k < 4; ++k)
    mAllPass[k].gain = mDiffusion * kAllPassGains[k];
}

void HallCore::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  for (int k = 0; k < 4; ++k)
    mAllPass[k].length = reverb::lengthFor(kAllPassSeconds[k], mSampleRate, 1, 8188);
  mNet.prepare(kLineSeconds, kModHz, mSampleRate, 32760);
  for (int k = 0; k < kLines; ++k) {
    for (int z = 0; z < 3; ++z) {
      // Reading d = W + f back interpolates between W + 1 back (weight f) and W back.
      const double d = mNet.length[k] * kTapFactors[z];
      mTapWhole[z][k] = static_cast<int>(d);
      mTapFrac[z][k] = d - mTapWhole[z][k];
    }
  }
  applyDiffusion();
  setDecay(mDecay);
  mBassCoeff = fx::lowPassCoeff(180.0, mSampleRate);
  mNet.clearAll();
  for (auto& ap : mAllPass) {
    std::fill(std::begin(ap.buf), std::end(ap.buf), 0.0);
    ap.index = 0;
  }
  reset();
}

void HallCore::reset()
{
  for (auto& ap : mAllPass)
    ap.clear();
  mNet.clear(static_cast<int>(kModDepth) + 1); // modulation and one interpolation step
  mLowL = mLowR = 0.0;
}

void HallCore::setDecay(double seconds)
{
  mDecay = std::max(seconds, 1e-6);
  mLoopGain = std::clamp(std::pow(10.0, -0.341625 / mDecay), 0.3, 0.99);
}

void HallCore::setDamping(double amount)
{
  const double x = fx::clamp01(amount);
  const double f = 200.0 * std::pow(80.0, 1.0 - x);
  mNet.setDampingCorner(f, mSampleRate);
}

void HallCore::setDiffusion(double amount)
{
  mDiffusion = fx::clamp01(amount);
  applyDiffusion();
}

void HallCore::process(double monoIn, double& outLeft, double& outRight)
{
  double x = monoIn;
  for (auto& ap : mAllPass)
    x = ap.process(x);

  double y[kLines];
  mNet.read(kModDepth, y);
  mNet.feedback(y, mLoopGain / std::sqrt(8.0), x);

  double left = 0.0, right = 0.0;
  constexpr int mask = kLineSize - 1;
  for (int z = 0; z < 3; ++z) {
    for (int k = 0; k < kLines; k += 2) {
      const double* lineL = mNet.line[k];
      const double* lineR = mNet.line[k + 1];
      const int wl = mTapWhole[z][k], wr = mTapWhole[z][k + 1];
      const double nl = lineL[(mNet.index - wl) & mask], ol = lineL[(mNet.index - wl - 1) & mask];
      const double nr = lineR[(mNet.index - wr) & mask], orr = lineR[(mNet.index - wr - 1) & mask];
      left += ol + (nl - ol) * (1.0 - mTapFrac[z][k]);
      right += orr + (nr - orr) * (1.0 - mTapFrac[z][k + 1]);
    }
  }
  const double tapScale = 1.0 / std::sqrt(12.0);
  left *= tapScale;
  right *= tapScale;

  mLowL += (left - mLowL) * mBassCoeff;
  mLowR += (right - mLowR) * mBassCoeff;
  outLeft = left - 0.108749 * mLowL;
  outRight = right - 0.108749 * mLowR;
}

} // namespace cv9::dsp
