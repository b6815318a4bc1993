// Hall model of the reverb: diffusers, an eight-line Hadamard network, 24 taps, bass cut.
#include "fx/dsp/HallCore.h"

#include "fx/dsp/FxMath.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

namespace {

constexpr double kAllPassSeconds[4] = {0.0047, 0.0098, 0.0175, 0.0314};
constexpr double kAllPassGains[4] = {0.65, 0.6, 0.55, 0.5};
constexpr double kLineSeconds[8] = {0.065, 0.078, 0.092, 0.107, 0.121, 0.134, 0.149, 0.165};
constexpr double kModHz[8] = {0.41, 0.59, 0.71, 0.89, 1.03, 1.19, 1.31, 1.49};
constexpr double kModDepth = 3.0;
constexpr double kTapFactors[3] = {0.6, 0.85, 1.0};

// Adds, for each frame t, the tap between positions from + t (weight w) and the one before it.
void addTaps(const reverb::Ring& ring, int from, double w, double* sum, int frames)
{
  const double* line = ring.data.data();
  const int mask = ring.size() - 1;
  reverb::forEachRun(ring, from, frames, [&](int t0, int n, int at) {
    double* out = sum + t0;
    int t = 0;
    if (at == 0) { // the older neighbour is the ring's last position
      out[0] += line[mask] + (line[0] - line[mask]) * w;
      t = 1;
    }
    const double* newer = line + at;
    const double* older = line + at - 1;
    for (; t < n; ++t)
      out[t] += older[t] + (newer[t] - older[t]) * w;
  });
}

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
  for (int k = 0; k < 4; ++k) {
    mAllPass[k].length = reverb::lengthFor(kAllPassSeconds[k], mSampleRate, 1, 8188);
    mAllPass[k].prepare(kAllPassSize);
  }
  mNet.prepare(kLineSeconds, kModHz, mSampleRate, 32760);
  for (int k = 0; k < kLines; ++k) {
    for (int z = 0; z < 3; ++z) {
      // Reading d = W + f back interpolates between W + 1 back (weight f) and W back.
      const double d = mNet.length[k] * kTapFactors[z];
      mTapWhole[z][k] = static_cast<int>(d);
      mTapFrac[z][k] = d - mTapWhole[z][k];
    }
  }
  int longestTap = 0;
  for (int k = 0; k < kLines; ++k)
    longestTap = std::max(longestTap, mTapWhole[2][k]);
  // Taps read up to W samples behind the write of their frame (W + 1 behind the next index).
  mChunk = mNet.chunkLimit(static_cast<int>(kModDepth) + 1, longestTap);
  applyDiffusion();
  setDecay(mDecay);
  mBassCoeff = fx::lowPassCoeff(180.0, mSampleRate);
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

void HallCore::processChunk(const double* monoIn, double* outLeft, double* outRight, int frames)
{
  constexpr int kMax = reverb::LineNetwork<kLineSize>::kMaxChunk;
  double x[kMax];
  std::copy(monoIn, monoIn + frames, x);
  for (auto& ap : mAllPass)
    ap.processRun(x, frames);

  const int start = mNet.index;
  double y[kMax][kLines];
  mNet.readChunk(kModDepth, frames, y);
  mNet.writeChunk(y, mLoopGain / std::sqrt(8.0), x, frames);

  // Frame t's taps read behind the index that follows its write.
  double left[kMax], right[kMax];
  std::fill(left, left + frames, 0.0);
  std::fill(right, right + frames, 0.0);
  for (int z = 0; z < 3; ++z) {
    for (int k = 0; k < kLines; k += 2) {
      const reverb::Ring& lineL = mNet.line[k];
      const reverb::Ring& lineR = mNet.line[k + 1];
      const int wl = mTapWhole[z][k], wr = mTapWhole[z][k + 1];
      const double fl = 1.0 - mTapFrac[z][k], fr = 1.0 - mTapFrac[z][k + 1];
      addTaps(lineL, start + 1 - wl, fl, left, frames);
      addTaps(lineR, start + 1 - wr, fr, right, frames);
    }
  }
  const double tapScale = 1.0 / std::sqrt(12.0);
  double lowL = mLowL, lowR = mLowR; // locals: the output stores cannot alias them
  for (int t = 0; t < frames; ++t) {
    const double l = left[t] * tapScale;
    const double r = right[t] * tapScale;
    lowL = fx::flushSilence(lowL + (l - lowL) * mBassCoeff);
    lowR = fx::flushSilence(lowR + (r - lowR) * mBassCoeff);
    outLeft[t] = l - 0.108749 * lowL;
    outRight[t] = r - 0.108749 * lowR;
  }
  mLowL = lowL;
  mLowR = lowR;
}

} // namespace cv9::dsp
