// Plate model of the reverb: diffusers and a figure-of-eight tank with fourteen output taps.
#include "fx/dsp/PlateCore.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

namespace {

// Reference lengths in samples; prepare multiplies each by b = sampleRate / kReferenceRate.
constexpr int kDiffuserRef[4] = {142, 107, 379, 277};
constexpr int kModRef[2] = {672, 908};
constexpr int kModDepthRef = 8;
constexpr int kTankRef[6] = {4453, 1800, 3720, 4217, 2656, 3163}; // A1 A2 A3 B1 B2 B3
// Output taps: the tank line each reads and its reference length.
constexpr int kTapLine[14] = {3, 3, 4, 5, 0, 1, 2, 0, 0, 1, 2, 3, 4, 5};
constexpr int kTapRef[14] = {266, 2974, 1913, 1996, 1990, 187, 1066, 353, 3627, 1228, 2673, 2111, 335, 121};
constexpr double kTapSign[14] = {1, 1, -1, 1, -1, -1, -1, 1, 1, -1, 1, -1, -1, -1};

// Rounds b n to the nearest sample and clamps it to [1, hi]; with b = 2, 142 becomes 284.
int scaled(double b, int n, int hi) { return std::clamp(static_cast<int>(b * n + 0.5), 1, hi); }

} // namespace

// These gains hold only until prepare, which resets the diffusers through applyDiffusion and sets
// the two tank all-passes to 0.5.
PlateCore::PlateCore()
{
  for (auto& d : mDiffuser)
    d.gain = 0.7;
  for (auto& m : mMod)
    m.gain = -0.7;
  mTank[kA2].gain = 0.7;
  mTank[kB2].gain = 0.7;
}

// Diffusion 1 gives gains of 0.75 and 0.625; diffusion 0 turns the diffusers into plain delays.
void PlateCore::applyDiffusion()
{
  mDiffuser[0].gain = mDiffuser[1].gain = 0.75 * mDiffusion;
  mDiffuser[2].gain = mDiffuser[3].gain = 0.625 * mDiffusion;
}

// Lengths must be set before the rings are sized, because farthestRead reads the tank lengths and
// mTap. Reset comes last, so it clears rings that are already sized.
void PlateCore::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  const double b = mSampleRate / kReferenceRate;
  for (int k = 0; k < 4; ++k) {
    mDiffuser[k].length = scaled(b, kDiffuserRef[k], 4092);
    mDiffuser[k].prepare(kDiffuserSize);
  }
  for (int k = 0; k < 2; ++k) {
    mMod[k].base = scaled(b, kModRef[k], 65532);
    mMod[k].depth = scaled(b, kModDepthRef, 65532);
    mMod[k].gain = -0.7;
  }
  for (int k = 0; k < 6; ++k)
    mTank[k].length = scaled(b, kTankRef[k], 65532);
  for (int k = 0; k < 14; ++k)
    mTap[k] = scaled(b, kTapRef[k], 65532);
  // One size for the two all-passes and one for the six lines, so the loop keeps two masks.
  const int modReach = static_cast<int>(mMod[1].base + mMod[1].depth) + 2; // the longer
  for (auto& m : mMod)
    m.buf.prepare(modReach, kTankSize);
  // One shared reach: the farthest any delay or output tap of any of the six lines reads.
  int reach = 0;
  for (int k = 0; k < 6; ++k)
    reach = std::max(reach, farthestRead(k));
  for (auto& t : mTank)
    t.buf.prepare(reach, kTankSize);
  // Every ring in a group was prepared with the same arguments, so one mask serves the whole
  // group.
  mModMask = mMod[0].buf.mask;
  mMask = mTank[0].buf.mask;
  mTank[kA2].gain = 0.5;
  mTank[kB2].gain = 0.5;
  mIncrement = fx::kTwoPi * 0.7 / mSampleRate;
  mLfo.setIncrement(mIncrement);
  applyDiffusion();
  setDecay(mDecay);
  reset();
}

void PlateCore::reset()
{
  for (auto& d : mDiffuser)
    d.clear();
  for (auto& m : mMod) {
    // The modulated read reaches at most base + depth back, plus two samples for interpolation.
    const double maxRead = m.base + m.depth + 2.0;
    reverb::clearReadable(m.buf, static_cast<int>(maxRead), false);
  }
  for (int k = 0; k < 6; ++k) {
    reverb::clearReadable(mTank[k].buf, farthestRead(k), false);
  }
  // The tank restarts silent, and the LFO resynchronises to phase 0.
  mIndex = 0;
  mDampA = mDampB = 0.0;
  mEndA = mEndB = 0.0;
  mPhase = 0.0;
  mLfo.sync(mPhase);
}

void PlateCore::setDecay(double seconds)
{
  // The floor keeps the division below finite.
  mDecay = std::max(seconds, 1e-6);
  // The loop gain is 10^(-constant / decay), clamped to [0.05, 0.95]: 4 s gives about 0.53, 0.1 s
  // falls to the 0.05 floor, and 100 s would give about 0.975 but is held at 0.95.
  mDecayGain = std::clamp(std::pow(10.0, -1.0881186788078356 / mDecay), 0.05, 0.95);
}

void PlateCore::setDamping(double amount)
{
  // Amount 0 gives 16000 Hz, 0.5 about 1789 Hz, and 1 gives 200 Hz.
  const double f = 200.0 * std::pow(80.0, 1.0 - fx::clamp01(amount));
  mDampCoeff = fx::lowPassCoeff(f, mSampleRate);
}

inline double PlateCore::modulatedAllPass(Modulated& ap, double input, double m, int index)
{
  // With m in [-1, 1], the delay spans base ± depth, floored at one sample so the read never lands
  // on the slot written this frame.
  const double d = std::max(1.0, ap.base + ap.depth * m);
  double* buf = ap.buf.data.data();
  const double r = reverb::readLinear<kTankSize>(buf, mModMask, index, d);
  // The all-pass stores v = input - g r and outputs g v + r; the read must come before the store.
  const double v = fx::flushSilence(input - ap.gain * r);
  buf[static_cast<std::size_t>(index) & mModMask] = v;
  return ap.gain * v + r;
}

inline double PlateCore::delay(TankLine& line, double input, int index)
{
  double* buf = line.buf.data.data();
  // Reading length back before writing makes the delay exactly length samples.
  const double r = buf[static_cast<std::size_t>(index - line.length) & mMask];
  buf[static_cast<std::size_t>(index) & mMask] = input;
  return r;
}

inline double PlateCore::allPass(TankLine& line, double input, int index)
{
  double* buf = line.buf.data.data();
  const double r = buf[static_cast<std::size_t>(index - line.length) & mMask];
  const double v = fx::flushSilence(input - line.gain * r);
  buf[static_cast<std::size_t>(index) & mMask] = v;
  return line.gain * v + r;
}

inline double PlateCore::tap(int line, int tapIndex, int next) const
{
  // Callers pass the index after it advances, so a tap of mTap reads mTap - 1 samples behind the
  // newest write.
  return mTank[line].buf.data[static_cast<std::size_t>(next - mTap[tapIndex]) & mMask];
}

int PlateCore::farthestRead(int line) const
{
  int maxRead = mTank[line].length;
  for (int t = 0; t < 14; ++t) {
    if (kTapLine[t] == line)
      maxRead = std::max(maxRead, mTap[t]);
  }
  return maxRead;
}

void PlateCore::process(double monoIn, double& outLeft, double& outRight)
{
  // A single frame goes through the block path with a count of 1.
  processBlock(&monoIn, &outLeft, &outRight, 1);
}

void PlateCore::processBlock(const double* monoIn, double* outLeft, double* outRight, int frames)
{
  // State and settings in locals through the loop: the stores to the rings cannot alias them.
  const double decay = mDecayGain, damp = mDampCoeff, increment = mIncrement;
  double dampA = mDampA, dampB = mDampB, endA = mEndA, endB = mEndB, phase = mPhase;
  int index = mIndex;
  fx::SinePhasor lfo = mLfo;
  for (int i = 0; i < frames; ++i) {
    double u = monoIn[i];
    for (auto& d : mDiffuser)
      u = d.process(u);

    // The second all-pass is modulated half a turn apart.
    const double sA = lfo.s; // the sine before the advance
    const double sB = -sA;   // sin(phase + pi)
    phase += increment;
    const bool wrapped = phase >= fx::kTwoPi;
    if (wrapped)
      phase -= fx::kTwoPi;
    lfo.follow(phase, wrapped);

    // Each half is fed by the other half's end from the previous frame, scaled by decay, plus the
    // diffused input.
    const double a = modulatedAllPass(mMod[0], decay * endB + u, sA, index);
    const double r1 = delay(mTank[kA1], a, index);
    // A one-pole low pass damps each half's first delay output.
    dampA = fx::flushSilence(dampA + (r1 - dampA) * damp);
    const double w = allPass(mTank[kA2], dampA * decay, index);
    const double r3 = delay(mTank[kA3], w, index);

    const double aB = modulatedAllPass(mMod[1], decay * endA + u, sB, index);
    const double r1B = delay(mTank[kB1], aB, index);
    dampB = fx::flushSilence(dampB + (r1B - dampB) * damp);
    const double wB = allPass(mTank[kB2], dampB * decay, index);
    const double r3B = delay(mTank[kB3], wB, index);
    // The index advances only after all six writes, so the taps below see this frame's samples.
    index = (index + 1) & (kTankSize - 1);

    endA = r3;
    endB = r3B;

    double left = 0.0, right = 0.0;
    // Taps 0 to 6 feed the left channel and 7 to 13 the right, each with its sign and then scaled
    // by 0.6.
    for (int t = 0; t < 7; ++t)
      left += kTapSign[t] * tap(kTapLine[t], t, index);
    for (int t = 7; t < 14; ++t)
      right += kTapSign[t] * tap(kTapLine[t], t, index);
    outLeft[i] = 0.6 * left;
    outRight[i] = 0.6 * right;
  }
  // The locals are stored back so the next block continues the same state.
  mDampA = dampA;
  mDampB = dampB;
  mEndA = endA;
  mEndB = endB;
  mPhase = phase;
  mLfo = lfo;
  mIndex = index;
}

} // namespace cv9::dsp
