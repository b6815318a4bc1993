// The voice's hand-over to the voice kernel: the settings a lane group shares, and the voice's
// state moved into its lane slot and back.
#include "engine/Voice.h"

#include "params/ParamCurves.h"
#include "engine/VoiceTables.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <numbers>
#include <type_traits>

namespace cv9::dsp {

namespace {

// One field moved between a member and its lane (integers, flags and stages travel as doubles, all
// exactly representable).
template <bool ToLanes, class Lane, class Member>
void move(Lane& lane, Member& member)
{
  // Going into the lanes, an enum passes through its underlying integer, so a stage lands as its
  // numeric value; bools, ints and doubles convert directly.
  if constexpr (ToLanes) {
    if constexpr (std::is_enum_v<Member>)
      lane = static_cast<double>(static_cast<std::underlying_type_t<Member>>(member));
    else
      lane = static_cast<double>(member);
  } else {
    // Coming back, the double is cast to the enum's underlying integer first, so 2.0 returns as
    // the enumerator whose value is 2; non-enum members take a plain static_cast, which for an
    // integer member truncates toward zero.
    if constexpr (std::is_enum_v<Member>)
      member = static_cast<Member>(static_cast<std::underlying_type_t<Member>>(lane));
    else
      member = static_cast<Member>(lane);
  }
}

} // namespace

// Collapses each of this voice's modes to the small code the kernel branches on, and turns its
// amounts into flags that say whether a path can be skipped for the group.
void Voice::laneConfig(VoiceLaneConfig& c) const
{
  c.vco1Wave = static_cast<std::uint8_t>(mVco1.waveform);
  c.vco2Wave = static_cast<std::uint8_t>(mVco2.waveform);
  // Only sync modes 1 and 2 pass through; any other value, negative ones included, becomes 0.
  c.syncMode = static_cast<std::uint8_t>(mSyncMode == 1 ? 1 : (mSyncMode == 2 ? 2 : 0));
  // pwmSource 0 and 1 pass through and every other value becomes 2; aftertouchMode two lines below
  // folds the same way.
  c.pwmSource = static_cast<std::uint8_t>(mPwmSource == 0 ? 0 : (mPwmSource == 1 ? 1 : 2));
  c.vcfEnvSelect = mVcfEnvSelect;
  c.aftertouchMode = static_cast<std::uint8_t>(mAftertouchMode == 0 ? 0 : (mAftertouchMode == 1 ? 1 : 2));
  // The high shelf is switched on only for a VCO2 range of 6 or more.
  c.hiShelf = mVco2Range >= 6 ? 1 : 0;
  c.env1Mod = (mVcoModEnv1 != 0.0 || mCrossModEnv1 != 0.0) ? 1 : 0;
  // Reads env1Mod set on the line above, so the two lines must keep this order: ENV1 is read when
  // it drives the pulse width or scales any modulation.
  c.env1Read = (mPwmSource == 0 || c.env1Mod) ? 1 : 0;
  // The tests use != 0, so a negative amount sets the flag just as a positive one does.
  c.crossMod = (mCrossMod != 0.0 || mCrossModEnv1 != 0.0) ? 1 : 0;
  c.tremolo = mVcaLfoLog == 0.0 ? 0 : 1;
  // Both flags need a positive amount, so an amount of 0 or below clears both, and at most one of
  // the two is ever set.
  c.envelopeUp = (mVcfEnvAmount > 0.0 && !mVcfEnvInverted) ? 1 : 0;
  c.envelopeDown = (mVcfEnvAmount > 0.0 && mVcfEnvInverted) ? 1 : 0;
  c.keyFollow = mVcfKeyFollow > 0.0 ? 1 : 0;
  c.steps = static_cast<std::uint8_t>(mVcf.mOversampling);
}

// Copies the filter's and oscillators' rate constants and derives the rest. For example, a VCO1
// ceiling of 20000 Hz at 48000 Hz gives an increment ceiling of 0.41667, whose log2 is about
// -1.263.
void Voice::laneConstants(VoiceLaneConstants& k) const
{
  k.sampleRate = mSampleRate;
  k.ladderRate = mVcf.mStepRate;
  k.ladderSamplesPerStep = mVcf.mSamplesPerStep;
  k.ladderStepScale = mVcf.mStepScale;
  k.ladderJitterIncrement = mVcf.mJitterIncrement;
  k.ladderLimitRate = mVcf.mLimitRate;
  k.ladderDesignRate = mVcf.mDesignRate;
  k.ladderStepRatio = mVcf.mStepRatio;
  k.ladderSmoothsAsAt = mVcf.mSmoothsAsAt;
  k.ladderReferenceC5 = mVcf.mReferenceC5;
  k.ladderFit = mVcf.mFit;
  k.crossModSpan = mCrossModSpan;
  k.vco1IncrementCeiling = mVco1Ceiling / mSampleRate;
  k.vco1LogCeiling = std::log2(k.vco1IncrementCeiling);
  k.dipTau = mVco1.mTau;
  // For a tau of 4 samples the dip factor is exp(-0.25), about 0.7788.
  k.dipFactor = std::exp(-1.0 / mVco1.mTau);
  k.ladderC5 = mVcf.mC5;
  k.ladderC9 = mVcf.mC9;
  k.ladderP3 = mVcf.mP3;
  k.ladderJitterNorm = mVcf.mJitterNorm;
  // Only the pointer to the table's data is stored, not a copy of it.
  k.makeupLog2 = LadderFilter::makeupLog2().data();
  k.log2Of500 = LadderFilter::log2Of500();
  k.log2Of14000 = LadderFilter::log2Of14000();
  // The step coefficient stops at 0.9 above this cutoff.
  const double stepLimit = 0.9 * k.ladderRate / (2.0 * std::numbers::pi) / 1.157;
  // The eight fixed bends fill slots 0 to 7, and the remaining eleven start at zero until the
  // makeup points are copied into slot 8 onward; so the array holds at most eleven makeup points.
  std::array<double, 19> bends = {std::log2(5.0),
                                  std::log2(15.0),
                                  k.log2Of500,
                                  k.log2Of14000,
                                  std::log2(0.32 * k.ladderLimitRate),
                                  std::log2(0.4 * k.ladderLimitRate),
                                  std::log2(0.49 * k.ladderLimitRate),
                                  std::log2(stepLimit)};
  std::copy(LadderFilter::makeupLog2().begin(), LadderFilter::makeupLog2().end(), bends.begin() + 8);
  // Sorting into rising order mixes the makeup points in among the fixed bends; equal values are
  // kept as duplicates.
  std::sort(bends.begin(), bends.end());
  // The count is always 19, the array's full size.
  k.cutoffBendCount = static_cast<int>(bends.size());
  // Slots 19 to 31 repeat bends[18], the highest bend, as the padding the constants describe.
  for (std::size_t i = 0; i < 32; ++i)
    k.cutoffBends[i] = bends[std::min(i, bends.size() - 1)];
}

// Serves both directions from one list, so every field that goes into lane i comes back from the
// same lane. Reading the lanes back passes a const state, and the pointers then deduce to const
// double.
template <bool ToLanes, class State>
void Voice::transferLanes(State& s, int i)
{
  auto env = [&](Envelope& e, auto* stage, auto* level, auto* peak, auto* overshoot, auto* pending, auto* damp,
                 auto* attackTarget, auto* attack, auto* decay, auto* release, auto* sustain, auto* amount,
                 auto* overshootCoefficient) {
    move<ToLanes>(stage[i], e.mStage);
    move<ToLanes>(level[i], e.mLevel);
    move<ToLanes>(peak[i], e.mPeak);
    move<ToLanes>(overshoot[i], e.mOvershootLevel);
    move<ToLanes>(pending[i], e.mPendingPeak);
    move<ToLanes>(damp[i], e.mDampCoefficient);
    move<ToLanes>(attackTarget[i], e.mAttackTarget);
    move<ToLanes>(attack[i], e.mAttackCoefficient);
    move<ToLanes>(decay[i], e.mDecayCoefficient);
    move<ToLanes>(release[i], e.mReleaseCoefficient);
    move<ToLanes>(sustain[i], e.mSustain);
    move<ToLanes>(amount[i], e.mOvershootAmount);
    move<ToLanes>(overshootCoefficient[i], e.mOvershootCoefficient);
  };
// Pastes the prefix onto each field name, so each of the four envelopes maps its thirteen lanes in
// the order the lambda lists them.
#define CV9_ENV(e, member)                                                                                             \
  env(member, s.e##Stage, s.e##Level, s.e##Peak, s.e##Overshoot, s.e##PendingPeak, s.e##DampCoefficient,               \
      s.e##AttackTarget, s.e##AttackCoefficient, s.e##DecayCoefficient, s.e##ReleaseCoefficient, s.e##Sustain,         \
      s.e##OvershootAmount, s.e##OvershootCoefficient)
  CV9_ENV(env1, mEnv1);
  CV9_ENV(env1Filter, mEnv1Filter);
  CV9_ENV(env2, mEnv2);
  CV9_ENV(env2Filter, mEnv2Filter);
#undef CV9_ENV
  // Only ENV2 carries a release start level.
  move<ToLanes>(s.env2ReleaseStart[i], mEnv2.mReleaseStartLevel);
// Nine oscillator fields travel each way. DipValue is derived in toLanes, and ColourActive and
// Colour0 to Colour14 are not moved at all; fromLanes resets the oscillators' colour caches
// instead.
#define CV9_OSC(o, O)                                                                                                  \
  move<ToLanes>(s.o##Phase[i], O.mPhase);                                                                              \
  move<ToLanes>(s.o##Increment[i], O.mIncrement);                                                                      \
  move<ToLanes>(s.o##PulseWidth[i], O.mPulseWidth);                                                                    \
  move<ToLanes>(s.o##Wrapped[i], O.mWrapped);                                                                          \
  move<ToLanes>(s.o##LastOutput[i], O.mLastOutput);                                                                    \
  move<ToLanes>(s.o##PreviousPhase[i], O.mPreviousPhase);                                                              \
  move<ToLanes>(s.o##SyncPending[i], O.mSyncPending);                                                                  \
  move<ToLanes>(s.o##SyncValue[i], O.mSyncValue);                                                                      \
  move<ToLanes>(s.o##DipCounter[i], O.mDipCounter);
  CV9_OSC(vco1, mVco1)
  CV9_OSC(vco2, mVco2)
#undef CV9_OSC
  move<ToLanes>(s.fadeLevel[i], mLfoFade.mLevel);
  // The LFO fade's countdown and step move with its level, so a fade in progress resumes where it
  // left off.
  move<ToLanes>(s.fadeCountdown[i], mLfoFade.mCountdown);
  move<ToLanes>(s.fadeIncrement[i], mLfoFade.mFadeIncrement);
  move<ToLanes>(s.glideCurrent[i], mGlideCurrent);
  move<ToLanes>(s.glideTarget[i], mGlideTarget);
  move<ToLanes>(s.glideCoefficient[i], mGlideCoefficient);
  move<ToLanes>(s.driftCountdown[i], mDriftCountdown);
  // The three drift phases go into separate lanes, indexed 0 to 2.
  move<ToLanes>(s.driftPhase0[i], mDriftPhase[0]);
  move<ToLanes>(s.driftPhase1[i], mDriftPhase[1]);
  move<ToLanes>(s.driftPhase2[i], mDriftPhase[2]);
  move<ToLanes>(s.vco1Drift[i], mVco1Drift);
  move<ToLanes>(s.vco2Drift[i], mVco2Drift);
  move<ToLanes>(s.stackDrift[i], mStackDrift);
  move<ToLanes>(s.vcoModLfo[i], mVcoModLfo);
  move<ToLanes>(s.vcoModEnv1[i], mVcoModEnv1);
  move<ToLanes>(s.pressure[i], mPressure);
  move<ToLanes>(s.aftertouchSens[i], mAftertouchSens);
  move<ToLanes>(s.bend[i], mBend);
  move<ToLanes>(s.pwmAmount[i], mPwmAmount);
  move<ToLanes>(s.pulseWidthBase[i], mPulseWidthBase);
  move<ToLanes>(s.vco1Base[i], mVco1Base);
  move<ToLanes>(s.vco2Base[i], mVco2Base);
  move<ToLanes>(s.crossMod[i], mCrossMod);
  move<ToLanes>(s.crossModEnv1[i], mCrossModEnv1);
  // Only the first mCrossModSpan entries move; the lanes' further history rows keep whatever they
  // held.
  for (int j = 0; j < mCrossModSpan; ++j)
    move<ToLanes>(s.vco2History[j][i], mVco2History[j]);
  move<ToLanes>(s.vco1Level[i], mVco1Level);
  move<ToLanes>(s.vco2Level[i], mVco2Level);
  move<ToLanes>(s.shelfX1[i], mHiShelf.x1);
  move<ToLanes>(s.shelfX2[i], mHiShelf.x2);
  move<ToLanes>(s.shelfY1[i], mHiShelf.y1);
  move<ToLanes>(s.shelfY2[i], mHiShelf.y2);
  move<ToLanes>(s.shelfB0[i], mHiShelf.b0);
  move<ToLanes>(s.shelfB1[i], mHiShelf.b1);
  move<ToLanes>(s.shelfB2[i], mHiShelf.b2);
  move<ToLanes>(s.shelfA1[i], mHiShelf.a1);
  move<ToLanes>(s.shelfA2[i], mHiShelf.a2);
  move<ToLanes>(s.hpfInput[i], mHpf.mLastInput);
  move<ToLanes>(s.hpfOutput[i], mHpf.mLastOutput);
  move<ToLanes>(s.hpfCoefficient[i], mHpf.mCoefficient);
  move<ToLanes>(s.vcfLastShaped[i], mVcfLastShaped);
  move<ToLanes>(s.vcfLastInput[i], mVcfLastInput);
  move<ToLanes>(s.vcfLastCode[i], mVcfLastCode);
  move<ToLanes>(s.vcfReleaseScale[i], mVcfReleaseScale);
  move<ToLanes>(s.vcfDecayOffset[i], mVcfDecayOffset);
  move<ToLanes>(s.vcfDecayOffsetFactor[i], mVcfDecayOffsetFactor);
  move<ToLanes>(s.vcfFloorOn[i], mVcfFloorOn);
  move<ToLanes>(s.vcfFloor[i], mVcfFloor);
  move<ToLanes>(s.vcfRetrigger[i], mVcfRetrigger);
  move<ToLanes>(s.keyFollowCurrent[i], mKeyFollow.current);
  move<ToLanes>(s.keyFollowTarget[i], mKeyFollow.target);
  move<ToLanes>(s.keyFollowCoefficient[i], mKeyFollow.coefficient);
  move<ToLanes>(s.vcfKeyFollow[i], mVcfKeyFollow);
  move<ToLanes>(s.cutoffCurrent[i], mCutoff.current);
  move<ToLanes>(s.cutoffTarget[i], mCutoff.target);
  move<ToLanes>(s.cutoffCoefficient[i], mCutoff.coefficient);
  move<ToLanes>(s.resonanceCurrent[i], mResonance.current);
  move<ToLanes>(s.resonanceTarget[i], mResonance.target);
  move<ToLanes>(s.resonanceCoefficient[i], mResonance.coefficient);
  move<ToLanes>(s.vcfEnvAmount[i], mVcfEnvAmount);
  move<ToLanes>(s.cutoffPercentInput[i], mCacheCutoffPercent.input);
  move<ToLanes>(s.cutoffPercentOutput[i], mCacheCutoffPercent.output);
  move<ToLanes>(s.vcfLfoAmount[i], mVcfLfoAmount);
  move<ToLanes>(s.lastFilterCutoff[i], mLastFilterCutoff);
  // The ladder's log cutoff is not moved here: toLanes derives it from mCutoff.
  move<ToLanes>(s.ladderCutoff[i], mVcf.mCutoff);
  move<ToLanes>(s.ladderResonance[i], mVcf.mResonance);
  move<ToLanes>(s.ladderG[i], mVcf.mG);
  move<ToLanes>(s.ladderK[i], mVcf.mK);
  move<ToLanes>(s.ladderCompensation[i], mVcf.mCompensation);
  move<ToLanes>(s.ladderK0[i], mVcf.mK0);
  move<ToLanes>(s.ladderB[i], mVcf.mB);
  move<ToLanes>(s.ladderMakeup[i], mVcf.mMakeup);
  move<ToLanes>(s.ladderJitterDepth[i], mVcf.mJitterDepth);
  move<ToLanes>(s.ladderZ1[i], mVcf.mZ1);
  move<ToLanes>(s.ladderZ2[i], mVcf.mZ2);
  move<ToLanes>(s.ladderBlend[i], mVcf.mBlend);
  move<ToLanes>(s.ladderS0[i], mVcf.mS[0]);
  move<ToLanes>(s.ladderS1[i], mVcf.mS[1]);
  move<ToLanes>(s.ladderS2[i], mVcf.mS[2]);
  move<ToLanes>(s.ladderS3[i], mVcf.mS[3]);
  move<ToLanes>(s.ladderLeakIn1[i], mVcf.mLeakIn1);
  move<ToLanes>(s.ladderLeakOut1[i], mVcf.mLeakOut1);
  move<ToLanes>(s.ladderLeakIn2[i], mVcf.mLeakIn2);
  move<ToLanes>(s.ladderLeakOut2[i], mVcf.mLeakOut2);
  move<ToLanes>(s.ladderJitter[i], mVcf.mJitter);
  move<ToLanes>(s.ladderJitterState[i], mVcf.mJitterState);
  move<ToLanes>(s.ladderJitterPhase[i], mVcf.mJitterPhase);
  move<ToLanes>(s.ladderStepInput[i], mVcf.mStepInput);
  move<ToLanes>(s.ladderStepPhase[i], mVcf.mStepPhase);
  move<ToLanes>(s.ladderStepCorrection[i], mVcf.mStepCorrection);
  move<ToLanes>(s.ladderFeedbackCorrection[i], mVcf.mFeedbackCorrection);
  move<ToLanes>(s.ladderSmoothB0[i], mVcf.mSmoothB0);
  move<ToLanes>(s.ladderSmoothB1[i], mVcf.mSmoothB1);
  move<ToLanes>(s.ladderSmoothP[i], mVcf.mSmoothP);
  move<ToLanes>(s.ladderLastOutput[i], mVcf.mLastOutput);
  // The VCA's release and resume captures travel with their flags, so a release or retrigger in
  // progress carries on inside the kernel.
  move<ToLanes>(s.vcaLfoLog[i], mVcaLfoLog);
  move<ToLanes>(s.vcaLastJ[i], mVcaLastJ);
  move<ToLanes>(s.vcaReleaseBase[i], mVcaReleaseBase);
  move<ToLanes>(s.vcaReleaseLevel[i], mVcaReleaseLevel);
  move<ToLanes>(s.vcaReleaseCaptured[i], mVcaReleaseCaptured);
  move<ToLanes>(s.vcaResume[i], mVcaResume);
  move<ToLanes>(s.vcaResumeStart[i], mVcaResumeStart);
  move<ToLanes>(s.vcaResumeBase[i], mVcaResumeBase);
  move<ToLanes>(s.vcaRetrigger[i], mVcaRetrigger);
  move<ToLanes>(s.vcaPreviousAttack[i], mVcaPreviousAttack);
  move<ToLanes>(s.vcaLevelCurrent[i], mVcaLevel.current);
  move<ToLanes>(s.vcaLevelTarget[i], mVcaLevel.target);
  move<ToLanes>(s.vcaLevelCoefficient[i], mVcaLevel.coefficient);
  move<ToLanes>(s.gain[i], mGain);
  move<ToLanes>(s.gainCoefficient[i], mGainCoefficient);
}

// Brings pending coefficients up to date first, then copies the state, so the lanes receive the
// refreshed values. It then writes derived lanes that fromLanes never reads back.
void Voice::toLanes(VoiceLaneState& s, int i)
{
  // What the next sample would settle first is settled here: nothing can change it meanwhile.
  if (mGlideTime != mGlideCoefficientTime || mHpfCutoffRequest != mHpfCutoffApplied)
    refreshRateDependent();
  // Only envelopes marked dirty recompute their coefficients.
  for (Envelope* e : {&mEnv1, &mEnv1Filter, &mEnv2, &mEnv2Filter})
    if (e->mDirty)
      e->updateCoefficients();
  transferLanes<true>(s, i);
  // Values the sample derives from settings alone, as it derives them.
  s.vco1ModSign[i] = modSign(mVco1Mod);
  s.vco2ModSign[i] = modSign(mVco2Mod);
  s.vco1BendFactor[i] = bendFactor(mVco1Bend, mBendRange);
  s.vco2BendFactor[i] = bendFactor(mVco2Bend, mBendRange);
  s.pwmSign[i] = mPwmInverted ? -1.0 : 1.0;
  // Two octaves either side of note 60 span -1 to 1. Note 84 gives 1.0, note 48 gives -0.5, and
  // notes beyond that range clamp.
  s.pwmKey[i] = std::clamp((mNote - 60) / 24.0, -1.0, 1.0);
  s.crossModSign[i] = mCrossModInverted ? -1.0 : 1.0;
  // The cross-mod amount is clamped to 0 to 1 and read off the depth curve as a percent.
  s.crossModDepth[i] = InterpolatePoints(kXModDepthPoints, std::clamp(mCrossMod, 0.0, 1.0) * 100.0);
  s.vco1WaveLevel[i] = vco1WaveLevel(mVco1.waveform);
  s.vco2WaveLevel[i] = vco2WaveLevel(mVco2.waveform);
  // Octaves from note 60, with the octave shift included. Note 72 with a shift of -1 gives (72 -
  // 12 - 60) / 12 = 0.
  s.keyBase[i] = (mNote + 12.0 * mOctaveShift - 60.0) / 12.0;
  s.vcfEnvSign[i] = mVcfEnvInverted ? -1.0 : 1.0;
  // Only aftertouch mode 1 bends the filter; every other mode leaves 0 octaves.
  s.aftertouchOctaves[i] =
      mAftertouchMode == 1
          ? InterpolatePoints(kAtFilterPoints, std::clamp(mPressure * mAftertouchSens, 0.0, 1.0) * 100.0)
          : 0.0;
  // The increments on their logarithm and the cutoff's, from which the kernel's steps start.
  s.vco1LogBase[i] = std::log2(mVco1Base / mSampleRate);
  s.vco2LogBase[i] = std::log2(mVco2Base / mSampleRate);
  // The increments' signs are dropped, and a zero increment gives a log of minus infinity.
  s.vco1LogIncrement[i] = std::log2(std::fabs(mVco1.mIncrement));
  s.vco2LogIncrement[i] = std::log2(std::fabs(mVco2.mIncrement));
  // The cutoff is held at 1 Hz or more, so its log2 is never below 0.
  s.ladderLogCutoff[i] = std::log2(std::max(mVcf.mCutoff, 1.0));
  s.tremolo[i] = 1.0;
  // A counter of 4 with a tau of 4 gives exp(-1), about 0.368. From 8 tau on, the dip counts as
  // over and the value is 0.
  s.vco1DipValue[i] = mVco1.mDipCounter < 8.0 * mVco1.mTau ? std::exp(-mVco1.mDipCounter / mVco1.mTau) : 0.0;
  s.vco2DipValue[i] = mVco2.mDipCounter < 8.0 * mVco2.mTau ? std::exp(-mVco2.mDipCounter / mVco2.mTau) : 0.0;
}

// Reads lane i back into the voice and marks it active only if the kernel left it sounding.
void Voice::fromLanes(const VoiceLaneState& s, int i, bool sounding)
{
  transferLanes<false>(s, i);
  // The kernel holds the colouring for its own steps: the oscillators rebuild theirs when next
  // they tick.
  mVco1.mColourIncrement = -1.0;
  mVco2.mColourIncrement = -1.0;
  mVco1.mColourAllUnity = 0;
  mVco2.mColourAllUnity = 0;
  mVco1.mHarmonicGains.fill(-1.0);
  mVco2.mHarmonicGains.fill(-1.0);
  mActive = sounding ? 1 : 0;
}

} // namespace cv9::dsp
