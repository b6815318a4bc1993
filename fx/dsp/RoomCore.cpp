// Room model of the reverb: diffusers, early reflections and a short eight-line network.
#include "fx/dsp/RoomCore.h"

#include "fx/dsp/FxMath.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

namespace {

// Diffuser delays in seconds, turned into samples at the current rate by prepare; at 48 kHz the
// last is trunc(0.0217 × 48000 + 0.5) = 1042 samples.
constexpr double kAllPassSeconds[3] = {0.0007, 0.00885, 0.0217};
constexpr double kAllPassGains[3] = {0.5, 0.5, 0.625};
// Taps 0..5 feed the left early sum and taps 6..11 the right.
constexpr double kTapSeconds[12] = {0.005,  0.0097, 0.0142, 0.0186, 0.0234, 0.0301,
                                    0.0063, 0.0115, 0.0159, 0.021,  0.0267, 0.0335};
constexpr double kLineSeconds[8] = {0.019, 0.022, 0.025, 0.028, 0.031, 0.034, 0.037, 0.041};
constexpr double kModHz[8] = {0.71, 0.83, 0.97, 1.13, 1.27, 1.41, 1.55, 0.89};
// Used as the network's read depth, and plus one interpolation step as the reach for chunkLimit
// and clear.
constexpr double kModDepth = 5.0;

} // namespace

RoomCore::RoomCore()
{
  // Holds until the first applyDiffusion, which prepare calls and which replaces it with diffusion
  // times kAllPassGains.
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
  for (int k = 0; k < 3; ++k) {
    mAllPass[k].length = reverb::lengthFor(kAllPassSeconds[k], mSampleRate, 1, 8188);
    mAllPass[k].prepare(kRingSize);
  }
  int maxTap = 1;
  for (int k = 0; k < 12; ++k) {
    mTap[k] = reverb::lengthFor(kTapSeconds[k], mSampleRate, 1, 8188);
    maxTap = std::max(maxTap, mTap[k]);
  }
  // The reach is the farthest tap plus two; at 48 kHz the longest tap is 1608 samples, so the ring
  // gets 2048.
  mEarly.prepare(maxTap + 2, kRingSize);
  mNet.prepare(kLineSeconds, kModHz, mSampleRate, 8184);
  mChunk = mNet.chunkLimit(static_cast<int>(kModDepth) + 1, 0);
  applyDiffusion();
  // mDecay holds half the knob's time, so doubling it hands setDecay the knob's seconds again.
  setDecay(mDecay * 2.0);
  mEarlyCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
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
  mNet.clear(static_cast<int>(kModDepth) + 1); // modulation and one interpolation step
}

void RoomCore::setDecay(double seconds)
{
  mDecay = std::max(seconds / 2.0, 1e-6);
  // For example, 3 s gives mDecay 1.5 and a loop gain of 10^(-0.088875 / 1.5) ≈ 0.87; the result
  // is clamped to 0.05..0.97.
  mLoopGain = std::clamp(std::pow(10.0, -0.088875 / mDecay), 0.05, 0.97);
}

void RoomCore::setDamping(double amount)
{
  const double a = std::pow(fx::clamp01(amount), 0.85);
  // The corner runs from 8000 Hz at amount 0 down to 200 Hz at amount 1.
  const double f = 200.0 * std::pow(40.0, 1.0 - a);
  mNet.setDampingCorner(f, mSampleRate);
}

void RoomCore::processChunk(const double* monoIn, double* outLeft, double* outRight, int frames)
{
  constexpr int kMax = reverb::LineNetwork<kRingSize>::kMaxChunk;
  const double erScale = 1.0 / std::sqrt(6.0);
  double diffused[kMax], earlyL[kMax], earlyR[kMax];
  std::copy(monoIn, monoIn + frames, diffused);
  for (auto& ap : mAllPass)
    ap.processRun(diffused, frames);
  double* early = mEarly.data.data();
  const int mask = mEarly.size() - 1;
  for (int t = 0; t < frames; ++t) {
    const double d = diffused[t];
    early[mEarlyIndex] = d;
    // The index advances before the taps read, so a tap of 1 reads the sample just written.
    mEarlyIndex = (mEarlyIndex + 1) & mask;
    double erL = 0.0, erR = 0.0;
    for (int k = 0; k < 6; ++k) {
      erL += early[(mEarlyIndex - mTap[k]) & mask];
      erR += early[(mEarlyIndex - mTap[k + 6]) & mask];
    }
    mEarlyL = fx::flushSilence(mEarlyL + (erL * erScale - mEarlyL) * mEarlyCoeff);
    mEarlyR = fx::flushSilence(mEarlyR + (erR * erScale - mEarlyR) * mEarlyCoeff);
    earlyL[t] = mEarlyL;
    earlyR[t] = mEarlyR;
  }

  double y[kMax][kLines];
  mNet.readChunk(kModDepth, frames, y);
  for (int t = 0; t < frames; ++t) {
    const double lateL = y[t][0] + y[t][2] + y[t][4] + y[t][6];
    const double lateR = y[t][1] + y[t][3] + y[t][5] + y[t][7];
    // Each late sum adds four lines and is halved; the output mixes 35% late with 65% early.
    outLeft[t] = lateL * 0.5 * 0.35 + earlyL[t] * 0.65;
    outRight[t] = lateR * 0.5 * 0.35 + earlyR[t] * 0.65;
  }
  mNet.writeChunk(y, mLoopGain / std::sqrt(8.0), diffused, frames);
}

} // namespace cv9::dsp
