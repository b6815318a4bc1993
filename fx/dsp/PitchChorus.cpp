// Pitch chorus: two delay-line pitch shifters with offsets, modulation and feedback.
#include "fx/dsp/PitchChorus.h"

#include "fx/dsp/FxMath.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

PitchVoice::PitchVoice()
{
  for (int k = 0; k < 2; ++k) {
    mWindow[k].setIncrement(fx::kPi / 2048.0);
    mWindow[k].sync(fx::kPi * mTapPhase[k]);
  }
}

void PitchVoice::resize(int length)
{
  // Exactly as long as the rate needs: a lower rate gives the memory back.
  if (static_cast<int>(mLine.size()) != length)
    std::vector<double>(static_cast<std::size_t>(length)).swap(mLine);
}

void PitchVoice::clear()
{
  std::fill(mLine.begin(), mLine.end(), 0.0);
  mWrite = 0;
  mTapPhase[0] = 0.0;
  mTapPhase[1] = 0.5;
  mTapDelay[0] = mTapDelay[1] = 1024.0;
  mWindow[0].sync(0.0);
  mWindow[1].sync(fx::kPi * 0.5);
  modPhase = 0.0;
  modLfo.sync(0.0);
  mLastOut = 0.0;
  mFeedbackState = 0.0;
}

inline double PitchVoice::readCubic(int write, double delay) const
{
  const int n = static_cast<int>(mLine.size());
  double p = write - delay;
  if (p < 0.0)
    p += n;
  else if (p >= n)
    p -= n;
  int i = static_cast<int>(p); // p is not negative here
  const double t = p - i;
  if (i >= n) // p + n can round up to n itself
    i -= n;
  const double xm1 = mLine[i == 0 ? n - 1 : i - 1];
  const double x0 = mLine[i];
  const double x1 = mLine[i + 1 < n ? i + 1 : i + 1 - n];
  const double x2 = mLine[i + 2 < n ? i + 2 : i + 2 - n];
  return fx::hermite(xm1, x0, x1, x2, t);
}

inline void PitchVoice::advanceTaps()
{
  for (int k = 0; k < 2; ++k) {
    mTapPhase[k] += 1.0 / 2048.0;
    mTapDelay[k] -= ratio - 1.0;
    const bool restarted = mTapPhase[k] >= 1.0;
    if (restarted) {
      mTapPhase[k] -= 1.0;
      mTapDelay[k] = 1024.0;
    }
    mWindow[k].follow(fx::kPi * mTapPhase[k], restarted);
  }
}

double PitchVoice::step(double input, double modulation, double feedbackGain, double feedbackCoeff)
{
  const int n = static_cast<int>(mLine.size());
  if (n == 0)
    return 0.0;
  mFeedbackState += (mLastOut - mFeedbackState) * feedbackCoeff;
  mLine[mWrite] = mFeedbackState * feedbackGain + input;
  advanceTaps();
  const double r1 = readCubic(mWrite, mTapDelay[0] + modulation + offset);
  const double r2 = readCubic(mWrite, mTapDelay[1] + modulation + offset);
  // Windows sin(pi x tap phase): each tap fades out at its restart.
  const double out = r1 * mWindow[0].s + r2 * mWindow[1].s;
  mLastOut = out;
  mWrite = mWrite + 1 == n ? 0 : mWrite + 1;
  return out;
}

double PitchVoice::nearestRead(double modulationSize) const
{
  // Tap delays shrink by ratio - 1 a frame (when the pitch goes up) from where they are now or
  // from 1024 after a restart, for at most 2048 frames; the cubic read's newest sample lies two
  // samples nearer than the delay; a sample of margin for rounding.
  const double lowest = std::min({mTapDelay[0], mTapDelay[1], 1024.0}) - 2049.0 * std::max(ratio - 1.0, 0.0);
  return lowest - std::abs(modulationSize) + offset - 4.0;
}

void PitchVoice::run(const double* input, const double* modulation, double* out, int frames, double feedbackGain,
                     double feedbackCoeff)
{
  const int n = static_cast<int>(mLine.size());
  int write = mWrite;
  for (int t = 0; t < frames; ++t) {
    advanceTaps();
    const double r1 = readCubic(write, mTapDelay[0] + modulation[t] + offset);
    const double r2 = readCubic(write, mTapDelay[1] + modulation[t] + offset);
    out[t] = r1 * mWindow[0].s + r2 * mWindow[1].s;
    write = write + 1 == n ? 0 : write + 1;
  }
  // The state in locals: the line's stores could otherwise alias it and force a reload each frame.
  double state = mFeedbackState, last = mLastOut;
  double* line = mLine.data();
  write = mWrite;
  for (int t = 0; t < frames; ++t) {
    state += (last - state) * feedbackCoeff;
    line[write] = state * feedbackGain + input[t];
    last = out[t];
    write = write + 1 == n ? 0 : write + 1;
  }
  mFeedbackState = state;
  mLastOut = last;
  mWrite = write;
}

PitchChorus::PitchChorus()
{
  double dry, wet;
  fx::equalPowerGains(mMix, dry, wet);
  mDry.set(dry);
  mWet.set(wet);
}

void PitchChorus::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  const int needed = static_cast<int>(0.002 * mSampleRate) + static_cast<int>(0.5 * mSampleRate) + 4160;
  mA.resize(needed);
  mB.resize(needed);
  mIncrement = fx::kTwoPi * mRate / mSampleRate;
  mA.modLfo.setIncrement(mIncrement);
  mB.modLfo.setIncrement(mIncrement);
  mModSize.set(2.0 * mDepth * 0.001 * mSampleRate);
  mFeedbackCoeff = fx::lowPassCoeff(6000.0, mSampleRate);
  reset();
}

void PitchChorus::reset()
{
  mA.clear();
  mB.clear();
  mB.modPhase = fx::kPi;
  mB.modLfo.sync(fx::kPi);
}

void PitchChorus::setOffset(PitchVoice& voice, double& ms, double x)
{
  ms = 500.0 * x;
  voice.offset = std::min(ms * 0.001 * mSampleRate, std::max(voice.lineLength() - 4096.0 - 16.0, 0.0));
}

void PitchChorus::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    mPitchA = (x - 0.5) * 100.0;
    mA.ratio = std::exp2(mPitchA / 1200.0);
    break;
  case 1:
    mPitchB = (x - 0.5) * 100.0;
    mB.ratio = std::exp2(mPitchB / 1200.0);
    break;
  case 2:
    setOffset(mA, mDelayA, x);
    break;
  case 3:
    setOffset(mB, mDelayB, x);
    break;
  case 4:
    mDepth = x;
    mModSize.set(2.0 * x * 0.001 * mSampleRate);
    break;
  case 5:
    mRate = 0.05 * std::pow(120.0, x);
    mIncrement = fx::kTwoPi * mRate / mSampleRate;
    mA.modLfo.setIncrement(mIncrement);
    mB.modLfo.setIncrement(mIncrement);
    break;
  case 6:
    mFeedback = 0.7 * x;
    break;
  case 7:
    mMix = x;
    setMix(x, 1);
    break;
  default:
    break;
  }
}

void PitchChorus::setMix(double x, int frames)
{
  double dry, wet;
  fx::equalPowerGains(x, dry, wet);
  mDry.glide(dry, frames);
  mWet.glide(wet, frames);
}

void PitchChorus::glideParam(int index, double value, int frames)
{
  // The depth moves the read taps and the mix crossfades dry and wet: frame by frame.
  const double x = fx::clamp01(value);
  if (index == 4) {
    mDepth = x;
    mModSize.glide(2.0 * x * 0.001 * mSampleRate, frames);
  } else if (index == 7) {
    mMix = x;
    setMix(x, frames);
  } else {
    setParam(index, value);
  }
}

inline void PitchChorus::advanceModulation(double& modA, double& modB)
{
  const double size = mModSize.next();
  modA = mA.modLfo.s * size; // the sines before the advance
  modB = mB.modLfo.s * size;
  for (PitchVoice* v : {&mA, &mB}) {
    v->modPhase += mIncrement;
    const bool wrapped = v->modPhase >= fx::kTwoPi;
    if (wrapped)
      v->modPhase -= fx::kTwoPi;
    v->modLfo.follow(v->modPhase, wrapped);
  }
}

void PitchChorus::process(double& left, double& right)
{
  const double mono = (left + right) * 0.5;
  double modA, modB;
  advanceModulation(modA, modB);
  const double outA = mA.step(mono, modA, mFeedback, mFeedbackCoeff);
  const double outB = mB.step(mono, modB, mFeedback, mFeedbackCoeff);
  const double wet = mWet.next(), dry = mDry.next();
  left = wet * outA + dry * left;
  right = wet * outB + dry * right;
}

void PitchChorus::processBlock(double* left, double* right, int frames)
{
  // Runs of frames no longer than the nearest any read reaches behind the write; below one
  // sample the frame-by-frame order matters, and before prepare there are no lines.
  const double size = std::max(std::abs(mModSize.value), std::abs(mModSize.target));
  const double nearest = std::min(mA.nearestRead(size), mB.nearestRead(size));
  if (mA.lineLength() == 0 || !(nearest >= 1.0)) {
    for (int i = 0; i < frames; ++i)
      process(left[i], right[i]);
    return;
  }
  const int chunk = static_cast<int>(std::min(nearest, static_cast<double>(kChunk)));
  for (int done = 0; done < frames; done += chunk) {
    const int n = std::min(chunk, frames - done);
    double* l = left + done;
    double* r = right + done;
    double mono[kChunk], modA[kChunk], modB[kChunk], outA[kChunk], outB[kChunk];
    for (int t = 0; t < n; ++t) {
      mono[t] = (l[t] + r[t]) * 0.5;
      advanceModulation(modA[t], modB[t]);
    }
    mA.run(mono, modA, outA, n, mFeedback, mFeedbackCoeff);
    mB.run(mono, modB, outB, n, mFeedback, mFeedbackCoeff);
    for (int t = 0; t < n; ++t) {
      const double wet = mWet.next(), dry = mDry.next();
      l[t] = wet * outA[t] + dry * l[t];
      r[t] = wet * outB[t] + dry * r[t];
    }
  }
}

} // namespace cv9::dsp
