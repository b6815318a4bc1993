// Envelope stages, velocity curves and coefficient updates.
#include "engine/Envelope.h"

#include "params/ParamCurves.h"
#include "engine/VoiceTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace cv9::dsp {

namespace {

// Velocity -> decay-time factor (below the first point its factor holds).
constexpr std::array<ParamPoint, 5> kTimeCurveA = {
    {{0.315, 0.9}, {0.504, 1.13}, {0.63, 1.23}, {0.787, 1.34}, {1.0, 1.48}}};
// Selected instead of kTimeCurveA when timeCurveB is set; its factor scales the decay time in
// dynamicsTimeScale, e.g. velocity 0.63 gives 1.06.
constexpr std::array<ParamPoint, 8> kTimeCurveB = {{{0.236, 0.5},
                                                    {0.315, 0.62},
                                                    {0.504, 1.03},
                                                    {0.63, 1.06},
                                                    {0.787, 1.1},
                                                    {0.866, 1.13},
                                                    {0.945, 1.15},
                                                    {1.0, 1.18}}};

// Velocity -> peak level.
constexpr std::array<ParamPoint, 17> kLevelCurveA = {{{0, 0},
                                                      {0.063, 0.001},
                                                      {0.126, 0.025},
                                                      {0.189, 0.18},
                                                      {0.252, 0.36},
                                                      {0.315, 0.413},
                                                      {0.378, 0.588},
                                                      {0.4409, 0.766},
                                                      {0.5039, 0.943},
                                                      {0.5669, 1.119},
                                                      {0.6299, 1.299},
                                                      {0.6929, 1.465},
                                                      {0.7559, 1.637},
                                                      {0.8189, 1.798},
                                                      {0.8819, 1.954},
                                                      {0.9449, 2.113},
                                                      {1.0, 2.264}}};
// Selected instead of kLevelCurveA when levelCurveB is set; it tops out at 1.7901 at full
// velocity, against 2.264 for curve A.
constexpr std::array<ParamPoint, 9> kLevelCurveB = {{{0, 0},
                                                     {0.126, 0.0455},
                                                     {0.252, 0.2944},
                                                     {0.378, 0.588},
                                                     {0.5039, 0.8838},
                                                     {0.6299, 1.1732},
                                                     {0.7559, 1.4484},
                                                     {0.8661, 1.6629},
                                                     {1.0, 1.7901}}};

// Velocity tables hold their first value below their first point.
double velocityLookup(std::span<const ParamPoint> table, double v)
{
  // Raising v to the first point's x makes every lower velocity return the first point's value;
  // callers clamp v to [0, 1], and both tables end at x = 1.0.
  return InterpolatePoints(table, std::max(v, table.front().x));
}

// After the attack time, the distance left to the attack target is a third (ln 3); after the decay
// or release time, the distance left is a ninth (ln 9).
const double kLn3 = std::log(3.0);
const double kLn9 = std::log(9.0);

} // namespace

double Envelope::decayShape(double u)
{
  // The curve is only defined on [0, 1]; noteOff can pass u outside that range.
  const double t = std::clamp(u, 0.0, 1.0);
  return InterpolatePointsFrom(kDecayShapePoints, t, fineThenCoarseIndex(t));
}

void Envelope::prepare(double sampleRate)
{
  mSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
  // Time constant of 0.15 ms: at 48 kHz that is 7.2 samples, so each sample keeps about 0.87 of
  // the level.
  mDampCoefficient = std::exp(-1.0 / (mSampleRate * 0.15 * 0.001));
  mLevel = 0.0;
  mOvershootLevel = 0.0;
  // Forces updateCoefficients on the next stepStage, since the rate has changed.
  mDirty = 1;
  mStage = EnvelopeStage::Idle;
}

void Envelope::reset()
{
  mStage = EnvelopeStage::Idle;
  mLevel = 0.0;
  mOvershootLevel = 0.0;
}

void Envelope::setAttack(double ms)
{
  // Attack is floored at 2 ms, decay and release at 0.1 ms; each change is picked up on the next
  // sample through mDirty.
  mAttackMs = std::max(2.0, ms);
  mDirty = 1;
}

void Envelope::setDecay(double ms)
{
  mDecayMs = std::max(0.1, ms);
  mDirty = 1;
}

void Envelope::setRelease(double ms)
{
  mReleaseMs = std::max(0.1, ms);
  mDirty = 1;
}

void Envelope::setKeyFollow(double amount)
{
  mKeyFollow = std::clamp(amount, 0.0, 1.25);
  mDirty = 1;
}

// These setters leave mDirty alone: Sustain reads mSustain every sample, and the dynamics amounts
// only matter inside noteOn, which recomputes the coefficients itself.
void Envelope::setSustain(double level) { mSustain = std::clamp(level, 0.0, 1.0); }
void Envelope::setDynamicsLevel(double amount) { mDynamicsLevel = std::clamp(amount, 0.0, 1.0); }
void Envelope::setDynamicsTime(double amount) { mDynamicsTime = std::clamp(amount, 0.0, 1.0); }
void Envelope::setDynamicsSens(double amount) { mDynamicsSens = std::clamp(amount, 0.0, 1.0); }

double Envelope::levelAmount() const { return mDynamicsOn ? mDynamicsSens * mDynamicsLevel : 0.0; }
double Envelope::timeAmount() const { return mDynamicsOn ? mDynamicsSens * mDynamicsTime : 0.0; }

double Envelope::keyFollowFactor() const
{
  // Times shrink by 2^-mKeyFollow per octave above the key centre: note 72 at follow 1 gives 0.5,
  // and note 48 gives 2.
  if (mKeyFollow > 0.0)
    return std::exp2(-(note - mKeyCentre) * mKeyFollow / 12.0);
  return 1.0;
}

double Envelope::keyFollowScale() const
{
  const double t = timeAmount();
  // Velocity 0.52 leaves the attack unchanged; velocity 1 at full time amount gives 2^(0.48 *
  // -11.927), about 0.019, so the 2 ms floor below usually applies.
  const double velocityScale = t > 0.0 ? std::exp2((velocity - 0.52) * (-11.927 * t)) : 1.0;
  return std::max(2.0, mAttackMs * keyFollowFactor() * velocityScale);
}

double Envelope::dynamicsTimeScale() const
{
  // Blends the curve factor in by the level amount: at the default 0.7, velocity 1 on curve A
  // gives 0.7 * 1.48 + 0.3 = 1.336.
  const double a = levelAmount();
  if (!mDynamicsOn || a <= 0.0)
    return 1.0;
  const double v = std::clamp(velocity, 0.0, 1.0);
  const double f = timeCurveB ? velocityLookup(kTimeCurveB, v) : velocityLookup(kTimeCurveA, v);
  return a * f + (1.0 - a);
}

double Envelope::dynamicsLevel() const
{
  const double a = levelAmount();
  // With dynamics off, every velocity gets peak 1; otherwise velocity 0 still gets 1 - a (0.3 at
  // the defaults).
  if (!mDynamicsOn || a <= 0.0)
    return 1.0;
  const double v = std::clamp(velocity, 0.0, 1.0);
  const double l = levelCurveB ? velocityLookup(kLevelCurveB, v) : velocityLookup(kLevelCurveA, v);
  return a * l + (1.0 - a);
}

void Envelope::updateCoefficients()
{
  if (mSampleRate > 0.0) {
    const double sr = mSampleRate;
    const double kf = keyFollowFactor();
    const double attack = keyFollowScale();
    // Each time constant is floored at one sample, so a coefficient never drops below exp(-1).
    mAttackCoefficient = std::exp(-1.0 / std::max(1.0, attack * sr / 1000.0 / kLn3));
    // The target lies above 1 so that the exponential approach reaches 1.0 in finite time, about
    // 1.33 times the attack time.
    mAttackTarget = 1.3;
    mDecayCoefficient = std::exp(-1.0 / std::max(1.0, dynamicsTimeScale() * kf * mDecayMs * sr / 1000.0 / kLn9));
    mReleaseCoefficient = std::exp(-1.0 / std::max(1.0, kf * mReleaseMs * sr / 1000.0 / kLn9));
    if (overshoot) {
      // Shorter attacks give more overshoot: at 2 ms, 1.1 * (1 - 1/3) = 0.733, reduced further by
      // the velocity time amount.
      mOvershootAmount = 1.1 * (1.0 - std::exp(-2.0 * kLn3 / attack)) * std::exp(-4.0 * timeAmount());
      mOvershootCoefficient = std::exp(-1.0 / std::max(1.0, sr * 6.0 / 1000.0));
    } else {
      mOvershootAmount = 0.0;
      mOvershootCoefficient = 0.0;
    }
  }
  mDirty = 0;
}

void Envelope::noteOn(bool legato)
{
  // The voice writes note and velocity directly without setting mDirty, so the coefficients are
  // refreshed here for the new note.
  updateCoefficients();
  const double p = dynamicsLevel();
  // A legato note without reset mode only takes the new peak; the level carries on from its
  // current stage.
  if (!mResetMode && legato &&
      (mStage == EnvelopeStage::Attack || mStage == EnvelopeStage::Decay || mStage == EnvelopeStage::Sustain)) {
    mPeak = p;
    return;
  }
  mOvershootLevel = 0.0;
  // In reset mode an audible note is first damped to 0.02 within a fraction of a millisecond, then
  // attacks with the pending peak, so the output does not jump straight to zero.
  if (mResetMode && mStage != EnvelopeStage::Idle && mLevel > 0.02) {
    mPendingPeak = p;
    mStage = EnvelopeStage::Damp;
    return;
  }
  mPeak = p;
  // Outside reset mode, a note arriving during Release attacks from the current level.
  if (mResetMode || mStage == EnvelopeStage::Idle)
    mLevel = 0.0;
  mStage = EnvelopeStage::Attack;
}

void Envelope::noteOff()
{
  if (mStage == EnvelopeStage::Idle)
    return;
  // Bakes the reshaped value that tick was outputting into mLevel, so the release starts from that
  // output and not from the raw level.
  if (shapedDecay && mStage == EnvelopeStage::Decay && mSustain < 1.0) {
    const double u = (mLevel - mSustain) / (1.0 - mSustain);
    // The blend is zero at u = 0 and equals decayShape(1) at u = 1.
    mLevel = ((decayShape(u) - u) * std::sqrt(std::max(0.0, u)) + u) * (1.0 - mSustain) + mSustain;
  }
  mReleaseStartLevel = mLevel;
  mStage = EnvelopeStage::Release;
}

// One sample of the stage machine (never called in Idle, where nothing moves).
inline void Envelope::stepStage()
{
  if (mDirty)
    updateCoefficients();
  switch (mStage) {
  // Unreachable in practice, since tick and skipTick return before calling stepStage in Idle.
  case EnvelopeStage::Idle:
    break;
  case EnvelopeStage::Damp:
    mLevel *= mDampCoefficient;
    if (mLevel <= 0.02) {
      mPeak = mPendingPeak;
      mStage = EnvelopeStage::Attack;
    }
    break;
  case EnvelopeStage::Attack:
    mLevel = mAttackTarget - (mAttackTarget - mLevel) * mAttackCoefficient;
    if (mLevel >= 1.0) {
      mStage = EnvelopeStage::Decay;
      mLevel = 1.0;
      mOvershootLevel = mOvershootAmount;
    }
    break;
  case EnvelopeStage::Decay:
    mLevel = (mLevel - mSustain) * mDecayCoefficient + mSustain;
    // Snaps to the sustain level once within 1e-5 of it, because the exponential approach never
    // arrives on its own.
    if (mLevel - mSustain < 1e-5) {
      mLevel = mSustain;
      mStage = EnvelopeStage::Sustain;
    }
    break;
  case EnvelopeStage::Sustain:
    // Reassigned every sample so that a sustain change is heard immediately.
    mLevel = mSustain;
    break;
  case EnvelopeStage::Release:
    mLevel *= mReleaseCoefficient;
    if (mLevel < 1e-5) {
      mLevel = 0.0;
      mStage = EnvelopeStage::Idle;
    }
    break;
  }
}

void Envelope::skipTick()
{
  if (mStage == EnvelopeStage::Idle)
    return;
  stepStage();
  // Decays the overshoot exactly as tick does, so a later tick sees the same state.
  if (mOvershootLevel > 0.0) {
    mOvershootLevel *= mOvershootCoefficient;
    if (mOvershootLevel < 1e-4)
      mOvershootLevel = 0.0;
  }
}

double Envelope::tick()
{
  if (mStage == EnvelopeStage::Idle)
    return 0.0;
  stepStage();
  double y = mLevel;
  // Only the output is reshaped; mLevel keeps its plain exponential value for the next step.
  if (shapedDecay && mStage == EnvelopeStage::Decay && mSustain < 1.0) {
    const double u = (mLevel - mSustain) / (1.0 - mSustain);
    y = ((decayShape(u) - u) * std::sqrt(std::max(0.0, u)) + u) * (1.0 - mSustain) + mSustain;
  }
  double out = mPeak * y;
  if (mOvershootLevel > 0.0) {
    // Scaling by the square of the peak, capped at 1, keeps velocity peaks above 1 from enlarging
    // the overshoot; a peak of 0.5 gives a quarter of it.
    const double pk = std::min(1.0, mPeak);
    out += pk * pk * mOvershootLevel;
    mOvershootLevel *= mOvershootCoefficient;
    if (mOvershootLevel < 1e-4)
      mOvershootLevel = 0.0;
  }
  return out;
}

} // namespace cv9::dsp
