// A block of samples of one lane group of voices. The voice's control signals (envelope stages and
// contours, glide, LFO fade, drift, smoothers) advance sample by sample; what they drive (the
// oscillators' increments, pulse width, cross-mod depth, the cutoff chain and the ladder's
// coefficients, the tremolo) is computed exactly every few samples and interpolated in between
// (pitch and cutoff on their logarithms); the audio path (oscillators, saturation, mix, filters,
// amplifier) runs every sample. A period runs on across the end of a render call (the call after
// carries on with its interpolation), so that where calls end never changes the output; a note or
// setting that comes inside a period ends it exactly there (settle()).
#pragma once

// Included only by the sources compiled for one lane width (VoiceLanesScalar.cpp,
// VoiceLanesAvx2.cpp, VoiceLanesAvx512.cpp).

#include "engine/LadderStages.h"
#include "engine/LaneContours.h"
#include "engine/LaneEnvelope.h"
#include "engine/LaneOscillator.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <iterator>

namespace cv9::dsp::lanes {

// What the audio path leaves in the lane state besides the values it interpolates.
// clang-format off
#define CV9_OSCILLATOR_AUDIO_FIELDS(F, o)                                                                              \
  F(o##Phase) F(o##Wrapped) F(o##LastOutput) F(o##PreviousPhase) F(o##SyncPending) F(o##SyncValue)                  \
  F(o##DipCounter) F(o##DipValue)
#define CV9_VOICE_AUDIO_FIELDS(F)                                                                                      \
  F(shelfX1) F(shelfX2) F(shelfY1) F(shelfY2) F(hpfInput) F(hpfOutput)                                               \
  F(ladderS0) F(ladderS1) F(ladderS2) F(ladderS3) F(ladderZ1) F(ladderZ2) F(ladderLeakIn1) F(ladderLeakOut1)         \
  F(ladderLeakIn2) F(ladderLeakOut2) F(ladderJitterState) F(ladderJitter) F(ladderJitterPhase) F(ladderStepInput)   \
  F(ladderStepPhase) F(ladderG) F(ladderLastOutput) F(gain)
// clang-format on

template <class V>
class GroupKernel {
public:
  using M = typename V::Mask;
  static constexpr int kMaxPeriod = kLaneMaxPeriod;

  GroupKernel(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
              const VoiceLaneBlock& block, int first, int liveBits, bool fresh)
      : st(store.state), start(store.periodStart), periods(store.periods), cfg(config), k(constants), in(block),
        first(first), fresh(fresh)
  {
    f.load(st, first);
    live = V::maskFromBits(liveBits);
    if (in.partnerLfo != nullptr)
      mPartnerLanes = V::maskFromBits(((1 << V::kWidth) - 1) & ~((1 << (V::kWidth / 2)) - 1));
    deriveSteps();
    if (fresh) {
      periods.length[first] = periods.done[first] = 0;
      periods.lastLength[first] = 1;
      periods.flags[first] = 0;
    }
    mLastLength = periods.lastLength[first];
    mBendAhead = (periods.flags[first] & kBendAheadFlag) != 0;
  }

  GroupKernel(const GroupKernel&) = delete;
  GroupKernel& operator=(const GroupKernel&) = delete;

  // Renders the block, adding each lane's output to acc (a vector of doubles per sample); returns
  // the lanes whose voice fell silent.
  int run(double* acc)
  {
    int silenced = 0;
    bool exactStart = fresh;
    mLength = fresh ? 1 : std::max(1, static_cast<int>(horizontalMax(select(live, f.periodLength, V(1.0)))));
    int s = 0;
    // The period the last block ended in carries on.
    const int carried = periods.length[first];
    if (periods.done[first] < carried) {
      takePeriod();
      const int from = periods.done[first];
      const int to = std::min(carried, from + in.samples);
      render(0, from, to, carried, acc);
      s = to - from;
      if (to < carried)
        keepPeriod(to);
      else
        silenced |= endPeriod(periods.silent[first]);
    }
    while (s < in.samples && any(live) && periods.done[first] == periods.length[first]) {
      // Periods run on across the block's end; a period ends where an LFO bends (its value's step
      // changes).
      int length = exactStart ? 1 : mLength;
      const std::uint64_t breaks = breaksFrom(s);
      if (breaks != 0)
        length = std::min(length, std::countr_zero(breaks) + 1);
      // The state at the start of a period that may not end in this block (for settle()).
      if (s + length > in.samples)
        f.store(start, first, live | !live);
      const M silent = advance(length, exactStart);
      evaluate(s + length - 1, length);
      mRunCutoff = mLastCutoff;
      const int to = std::min(length, in.samples - s);
      render(s, 0, to, length, acc);
      if (to < length) {
        periods.length[first] = length;
        periods.silent[first] = bits(silent);
        keepPeriod(to);
        break;
      }
      silenced |= endPeriod(bits(silent));
      s += length;
      exactStart = false;
    }
    f.periodLength = V(static_cast<double>(mLength));
    f.store(st, first, live);
    periods.lastLength[first] = mLastLength;
    periods.flags[first] =
        static_cast<std::uint8_t>((periods.flags[first] & ~kBendAheadFlag) | (mBendAhead ? kBendAheadFlag : 0));
    return silenced;
  }

  // Ends the period in flight after the samples rendered of it: the control state is worked out
  // again from the period's start to the last of them (exactly as a period ending there), the audio
  // state keeps what the rendered samples left, and the interpolated values take their exact ones.
  void settle()
  {
    const int done = periods.done[first];
    if (done >= periods.length[first])
      return;
    const bool crossModIncrement = cfg.crossMod != 0;
    LaneFields<V> rendered;
    rendered.load(st, first);
    f.load(start, first);
    deriveSteps();
    int length = done;
    advance(length, false);
    evaluate(0, length);
#define CV9_RENDERED(name) f.name = rendered.name;
    CV9_OSCILLATOR_AUDIO_FIELDS(CV9_RENDERED, vco1)
    CV9_OSCILLATOR_AUDIO_FIELDS(CV9_RENDERED, vco2)
    CV9_VOICE_AUDIO_FIELDS(CV9_RENDERED)
#undef CV9_RENDERED
    f.vco1Increment = crossModIncrement ? rendered.vco1Increment : mEnd.increment1;
    f.vco2Increment = mEnd.increment2;
    f.vco1PulseWidth = f.vco2PulseWidth = mEnd.pulseWidth;
    f.vco1LogIncrement = mEnd.logIncrement1;
    f.vco2LogIncrement = mEnd.logIncrement2;
    f.crossModDepth = cfg.crossMod ? mEnd.depth : rendered.crossModDepth;
    f.tremolo = mEnd.tremolo;
    f.ladderK = mEnd.k;
    f.ladderCompensation = mEnd.compensation;
    f.store(st, first, live);
    periods.length[first] = periods.done[first] = 0;
  }

private:
  static constexpr std::uint8_t kBendAheadFlag = 1, kDriftFlag = 2, kColour1Flag = 4, kColour2Flag = 8,
                                kColourFull1Flag = 16, kColourFull2Flag = 32;

  void deriveSteps()
  {
    for (EnvelopeLanes<V>* e : {&env1, &env1f, &env2, &env2f})
      e->deriveStep();
  }

  // An LFO's value at sample b in each lane (the partner engine's in its lanes).
  V lfoAt(const double* own, const double* partner, int b) const
  {
    return partner != nullptr ? select(mPartnerLanes, V(partner[b]), V(own[b])) : V(own[b]);
  }

  // Bits s .. s + 63 of the LFOs' bends.
  std::uint64_t breaksFrom(int s) const
  {
    if (s == 0)
      return in.breaks[0];
    if (s >= 64)
      return in.breaks[1] >> (s - 64);
    return (in.breaks[0] >> s) | (in.breaks[1] << (64 - s));
  }

  // After the period's last sample: the lanes falling silent with it leave.
  int endPeriod(int silentBits)
  {
    periods.length[first] = periods.done[first] = 0;
    const M silent = V::maskFromBits(silentBits) & live;
    if (!any(silent))
      return 0;
    // The voice clears its cross-mod history at its next (idle) visit.
    for (int j = 0; j < k.crossModSpan; ++j) {
      double* h = st.vco2History[j] + first;
      select(silent, V(0.0), V::load(h)).store(h);
    }
    f.store(st, first, silent);
    live = live & (!silent);
    return bits(silent);
  }

  // The period in flight, kept for the next block after its first done samples.
  void keepPeriod(int done)
  {
    periods.done[first] = done;
    mEnd.each([&](int c, V& v) { v.store(periods.end[c] + first); });
    mStep.each([&](int c, V& v) { v.store(periods.step[c] + first); });
    for (int i = done; i < periods.length[first]; ++i)
      mTarget[i].store(periods.target[i] + first);
    mRunCutoff.store(periods.cutoff + first);
    mDriftAt.store(periods.driftAt + first);
    mDriftStep1.store(periods.driftStep1 + first);
    mDriftStep2.store(periods.driftStep2 + first);
    mDriftRatio1.store(periods.driftRatio1 + first);
    mDriftRatio2.store(periods.driftRatio2 + first);
    periods.flags[first] = static_cast<std::uint8_t>(
        (periods.flags[first] & kBendAheadFlag) | (mDrift ? kDriftFlag : 0) | (mColour1 ? kColour1Flag : 0) |
        (mColour2 ? kColour2Flag : 0) | (mColourFull1 ? kColourFull1Flag : 0) | (mColourFull2 ? kColourFull2Flag : 0));
  }

  void takePeriod()
  {
    mEnd.each([&](int c, V& v) { v = V::load(periods.end[c] + first); });
    mStep.each([&](int c, V& v) { v = V::load(periods.step[c] + first); });
    for (int i = periods.done[first]; i < periods.length[first]; ++i)
      mTarget[i] = V::load(periods.target[i] + first);
    mRunCutoff = V::load(periods.cutoff + first);
    mDriftAt = V::load(periods.driftAt + first);
    mDriftStep1 = V::load(periods.driftStep1 + first);
    mDriftStep2 = V::load(periods.driftStep2 + first);
    mDriftRatio1 = V::load(periods.driftRatio1 + first);
    mDriftRatio2 = V::load(periods.driftRatio2 + first);
    const std::uint8_t flags = periods.flags[first];
    mDrift = (flags & kDriftFlag) != 0;
    mColour1 = (flags & kColour1Flag) != 0;
    mColour2 = (flags & kColour2Flag) != 0;
    mColourFull1 = (flags & kColourFull1Flag) != 0;
    mColourFull2 = (flags & kColourFull2Flag) != 0;
  }

  // ---- Control signals, sample by sample ----

  // Advances the control state over the next length samples and fills mTarget with the
  // amplifier's gain target of each (without the tremolo). Ends the period early at the sample in
  // which a voice falls silent (returns those lanes).
  M advance(int& length, bool exactStart)
  {
    EnvelopeLanes<V>& source = cfg.vcfEnvSelect ? env2f : env1f;
    // The filter copies overshoot after their attack (a damp leads into one).
    const bool overshoot = any(live & ((f.env1FilterOvershoot > V(0.0)) | (f.env1FilterStage == V(kAttack)) |
                                       (f.env1FilterStage == V(kDamp)) | (f.env2FilterOvershoot > V(0.0)) |
                                       (f.env2FilterStage == V(kAttack)) | (f.env2FilterStage == V(kDamp))));
    if (!overshoot)
      mOvershoot1f = mOvershoot2f = V(0.0);
    mDriftAt = V(-1.0);
    mDriftStep1 = mDriftStep2 = V(0.0);
    const bool glide = any(live & (f.glideCurrent != f.glideTarget));
    const bool fade = any(live & (f.fadeLevel < V(1.0)));
    const bool smoothCutoff = any(live & (f.cutoffCurrent != f.cutoffTarget));
    const bool smoothResonance = any(live & (f.resonanceCurrent != f.resonanceTarget));
    const bool smoothLevel = any(live & (f.vcaLevelCurrent != f.vcaLevelTarget));
    const bool keyFollow = cfg.keyFollow != 0 || any(live & (f.keyFollowCurrent != V(0.0)));
    const M none = live & (!live);
    for (int i = 0; i < length; ++i) {
      const V sourceLevel = source.level, sourceStage = source.stage;
      const M moving1f = f.env1FilterStage != V(kIdle), moving2f = f.env2FilterStage != V(kIdle);
      const M done1 = env1.step() & live;
      const M done1f = env1f.step() & live;
      const M done2 = env2.step() & live;
      const M done2f = env2f.step() & live;
      if (any(done1 | done1f | done2 | done2f) || (exactStart && i == 0))
        changeStages(i == 0, source, sourceLevel, sourceStage, cfg.vcfEnvSelect ? moving2f : moving1f, done1, done1f,
                     done2, done2f);
      if (overshoot) {
        mOvershoot1f = env1f.decayOvershoot(moving1f);
        mOvershoot2f = env2f.decayOvershoot(moving2f);
      }
      mOffset = vcf.fadeOffset(live & (source.stage == V(kDecay)));

      if (fade) {
        mFadeFull = f.fadeLevel >= V(1.0);
        const M waiting = (!mFadeFull) & (f.fadeCountdown > V(0.0));
        const M rising = (!mFadeFull) & (!waiting);
        f.fadeCountdown = select(waiting, f.fadeCountdown - V(1.0), f.fadeCountdown);
        f.fadeLevel = select(rising, minLike(V(1.0), f.fadeLevel + f.fadeIncrement), f.fadeLevel);
      }
      if (glide) {
        V g = f.glideCurrent + (f.glideTarget - f.glideCurrent) * f.glideCoefficient;
        g = select(vabs(f.glideTarget - g) <= V(1e-9), f.glideTarget, g);
        f.glideCurrent = select(live, g, f.glideCurrent);
      }
      f.driftCountdown = f.driftCountdown - V(1.0);
      const M drift = live & (f.driftCountdown <= V(0.0));
      if (any(drift))
        updateDrift(drift, i);
      if (keyFollow) {
        f.keyFollowTarget =
            cfg.keyFollow ? (f.keyBase + (f.glideCurrent - f.glideTarget) / V(12.0)) * f.vcfKeyFollow : V(0.0);
        f.keyFollowCurrent = smootherStep(f.keyFollowCurrent, f.keyFollowTarget, f.keyFollowCoefficient);
      }
      if (smoothCutoff)
        f.cutoffCurrent = smootherStep(f.cutoffCurrent, f.cutoffTarget, f.cutoffCoefficient);
      if (smoothResonance)
        f.resonanceCurrent = smootherStep(f.resonanceCurrent, f.resonanceTarget, f.resonanceCoefficient);

      const V j = vca.step(f.env2Peak * f.env2Level, f.env2Peak, f.env2Stage, f.env2Sustain, f.env2ReleaseStart);
      if (smoothLevel)
        f.vcaLevelCurrent = smootherStep(f.vcaLevelCurrent, f.vcaLevelTarget, f.vcaLevelCoefficient);
      mTarget[i] = f.vcaLevelCurrent * j * f.env2Peak;

      const M silent = live & (f.env2Stage == V(kIdle));
      if (any(silent)) {
        length = i + 1;
        return silent;
      }
      // A period ends before a stage change of an envelope that drives interpolated values, so
      // that no period spans the bend.
      if (i + 1 < length) {
        M bends = none;
        if (cfg.envelopeUp || cfg.envelopeDown)
          bends = bends | source.endsNext();
        if (cfg.env1Read)
          bends = bends | env1.endsNext();
        if (any(live & bends)) {
          length = i + 1;
          mBendAhead = true;
          return none;
        }
      }
    }
    return none;
  }

  // Stage changes at sample i of the period (first: the first sample, whose previous contour is
  // the stored one), and what the filter contour does when its source changes stage.
  void changeStages(bool firstSample, EnvelopeLanes<V>& source, V sourceLevel, V sourceStage, M sourceMoving, M done1,
                    M done1f, M done2, M done2f)
  {
    // The contour of the sample before, from the source's output then (before its stage changes).
    V previousShaped = f.vcfLastShaped;
    if (!firstSample) {
      const V v = source.output(sourceLevel, sourceStage, mSourceOvershoot, true);
      previousShaped = vcf.value(f.vcfLastCode, v, mOffset);
    }
    if (any(done1))
      env1.finishStages(done1);
    if (any(done1f))
      env1f.finishStages(done1f);
    if (any(done2))
      env2.finishStages(done2);
    if (any(done2f))
      env2f.finishStages(done2f);
    const V code = contourCode(source.stage);
    const M changed = live & (code != f.vcfLastCode);
    if (any(changed)) {
      const V overshootNow = select(sourceMoving & (source.overshoot > V(0.0)), source.overshoot, V(0.0));
      const V v = source.output(source.level, source.stage, overshootNow, true);
      vcf.changeCode(changed, code, v, previousShaped);
    }
  }

  // The drift's new values at sample i of the period; the pitch takes the step at that sample.
  void updateDrift(M drift, int i)
  {
    const V old1 = f.vco1Drift, old2 = f.vco2Drift;
    f.driftCountdown = select(drift, V(64.0), f.driftCountdown);
    const V step = V(kTwoPi * 64.0 / k.sampleRate);
    auto advancePhase = [&](V& phase, double speed) {
      V next = phase + step * V(speed);
      next = select(next >= V(kTwoPi), next - V(kTwoPi), next);
      phase = select(drift, next, phase);
    };
    advancePhase(f.driftPhase0, 0.08);
    advancePhase(f.driftPhase1, 0.17);
    advancePhase(f.driftPhase2, 0.31);
    const V s1 = sin(f.driftPhase0), s2 = sin(f.driftPhase1), s3 = sin(f.driftPhase2);
    const V fast = V(0.2) * (V(0.5) * s1 - V(0.3) * s2 - V(0.2) * s3) / V(1200.0);
    const V common = (s1 + V(0.7) * s2 + V(0.5) * s3) / V(2.2) * f.stackDrift / V(1200.0);
    f.vco1Drift = select(drift, common + fast, f.vco1Drift);
    f.vco2Drift = select(drift, common - fast, f.vco2Drift);
    mDriftAt = select(drift, V(static_cast<double>(i)), mDriftAt);
    mDriftStep1 = select(drift, f.vco1Drift - old1, mDriftStep1);
    mDriftStep2 = select(drift, f.vco2Drift - old2, mDriftStep2);
  }

  // ---- What the control signals drive, at the last sample of the period ----

  // The exact values at sample b and the per-sample steps toward them from the values at the sample
  // before the period (length samples).
  void evaluate(int b, int length)
  {
    const double steps = 1.0 / length;
    mBendLimit = std::numeric_limits<double>::infinity();
    const V lfo = lfoAt(in.lfo, in.partnerLfo, b);
    const V fade = any(!mFadeFull) ? select(mFadeFull, V(1.0), f.fadeLevel) : V(1.0);
    const V lf = fade * lfo;
    const V g = (f.glideCurrent - f.glideTarget) / V(12.0);

    // Pitch modulation in octaves, the linearized ENV1 scaling its two amounts.
    const V e1 = cfg.env1Read ? f.env1Peak * f.env1Level : V(0.0);
    const V m = cfg.env1Mod ? tableAt(kEnvSustainInverseLanes, clampLike(e1, V(0.0), V(1.0))) / V(100.0) : V(0.0);
    if (cfg.env1Mod) {
      // The linearized ENV1 and the cross-mod depth bend at their tables' points.
      const V level = clampLike(e1, V(0.0), V(1.0));
      V up, down;
      around(kEnvSustainInverseLanes.x, kEnvSustainInverseLanes.size, level, up, down);
      untilBend(level, f.env1Output, steps, up, down, live);
      f.env1Output = level;
      if (cfg.crossMod) {
        const V percent = clampLike(m * f.crossModEnv1 + f.crossMod, V(0.0), V(1.0)) * V(100.0);
        around(kXModDepthLanes.x, kXModDepthLanes.size, percent, up, down);
        untilBend(percent, f.crossModPercent, steps, up, down, live);
        f.crossModPercent = percent;
      }
    }
    const V vm = lf * f.vcoModLfo + m * f.vcoModEnv1;
    const V at =
        cfg.aftertouchMode == 0 ? f.pressure * f.aftertouchSens * V(2.0) * lfoAt(in.lfo2, in.partnerLfo2, b) : V(0.0);
    const V oct1 = (f.vco1ModSign * vm + at) / V(12.0) + f.bend * f.vco1BendFactor / V(12.0) + g + f.vco1Drift;
    const V oct2 = (f.vco2ModSign * vm + at) / V(12.0) + f.bend * f.vco2BendFactor / V(12.0) + g + f.vco2Drift;

    // Increments on their logarithm (an increment is held at half the rate, VCO1's at its ceiling;
    // with cross-mod, after the modulation is added). They step on their logarithm toward the
    // period's end, apart from the drift, which steps at its own sample.
    const V log1 = f.vco1LogBase + oct1, log2v = f.vco2LogBase + oct2;
    const V held1 = minLike(log1, V(k.vco1LogCeiling)), held2 = minLike(log2v, V(-1.0));
    const V slope1 = (held1 - minLike(f.vco1LogIncrement, V(k.vco1LogCeiling)) - mDriftStep1) * V(steps);
    const V slope2 = (held2 - minLike(f.vco2LogIncrement, V(-1.0)) - mDriftStep2) * V(steps);
    mEnd.increment1 = exp2(held1);
    mEnd.increment2 = exp2(held2);
    mStep.increment1 = exp2(slope1);
    mStep.increment2 = exp2(slope2);
    mEnd.logIncrement1 = log1;
    mStep.logIncrement1 = (log1 - f.vco1LogIncrement - mDriftStep1) * V(steps);
    mEnd.logIncrement2 = log2v;
    mDrift = any(live & (mDriftAt >= V(0.0)));
    if (mDrift) {
      mDriftRatio1 = exp2(mDriftStep1);
      mDriftRatio2 = exp2(mDriftStep2);
    }

    // Pulse width and cross-mod depth.
    const V source = cfg.pwmSource == 0 ? e1 : (cfg.pwmSource == 1 ? lfo : f.pwmKey);
    mEnd.pulseWidth = clampLike(f.pwmSign * f.pwmAmount * source * V(0.42) + f.pulseWidthBase, V(0.0), V(1.0));
    mStep.pulseWidth = (mEnd.pulseWidth - f.vco1PulseWidth) * V(steps);
    mStep.depth = V(0.0);
    if (cfg.crossMod) {
      mEnd.depth = f.crossModDepth;
      if (cfg.env1Mod)
        mEnd.depth = tableAt(kXModDepthLanes, clampLike(m * f.crossModEnv1 + f.crossMod, V(0.0), V(1.0)) * V(100.0));
      mStep.depth = (mEnd.depth - f.crossModDepth) * V(steps);
    }

    const V slopeCutoff = cutoffChain(lf, steps);
    nextLength(length, slopeCutoff, slope1, slope2);

    mEnd.tremolo = cfg.tremolo ? exp((V(1.0) - lfo) * V(0.5) * f.vcaLfoLog) : V(1.0);
    mStep.tremolo = (mEnd.tremolo - f.tremolo) * V(steps);

    // With cross-mod VCO1's increment moves every sample: its fading harmonics are worked out per
    // sample (and the others are at full gain).
    if (cfg.crossMod) {
      mColourFull1 = true;
      mColour1 = cfg.vco1Wave == 0;
    } else {
      mColour1 = cfg.vco1Wave == 0 && colourFor(vabs(mEnd.increment1), f.vco1ColourActive, mColourFull1, mColourOf1);
    }
    mColour2 = cfg.vco2Wave == 0 && colourFor(vabs(mEnd.increment2), f.vco2ColourActive, mColourFull2, mColourOf2);
  }

  // The next period's length: the longest over which the curvature of the interpolated values (how
  // much their per-sample step changed from the period before) keeps the interpolation within the
  // tolerance, and over which they change by at most a step (a bend inside a period, where a curve
  // has a breakpoint or the contour leaves its floor, costs at most a quarter of the period's
  // change); at most twice the last length. The cutoff and the ladder's coefficients have their
  // tolerance; the pitch, whose error accumulates in the phase, a tighter one.
  void nextLength(int length, V slopeCutoff, V slope1, V slope2)
  {
    const double span = 0.5 * (length + mLastLength);
    // The feedback enters the output as 1 + k: its error counts against that. Where it fades out
    // toward the top of the range (above a 48 kHz rate only, where the fade lies below 0.4 of the
    // rate), the ladder passes in and out of self-oscillation and an error in k moves the onset, so
    // there k's change over a period counts against the square root of 1 + k: at a feedback of 3
    // periods half as long, not a quarter as with k's own change (the busy patch 4 % slower at 1x on
    // a 96 kHz host), and the sync 2->1 twin at 2x stays within its tolerance (worst band 0.23 dB;
    // 0.68 where only the curvature counts k's own change). At 48 kHz and below the periods stay as
    // they were.
    const V scaleK = V(1.0) / (V(1.0) + vabs(mEnd.k));
    V scaleStepK = scaleK;
    if (k.sampleRate > k.ladderLimitRate)
      scaleStepK =
          select((f.ladderCutoff > V(0.32 * k.ladderLimitRate)) & (f.ladderCutoff < V(0.4 * k.ladderLimitRate)),
                 vsqrt(scaleK), scaleK);
    const V scaleC = V(1.0) / maxLike(vabs(mEnd.compensation), V(0.05));
    const V filterBend =
        maxLike(vabs(slopeCutoff - f.slopeCutoff), maxLike(vabs(mStep.k - f.slopeFeedback) * scaleK,
                                                           vabs(mStep.compensation - f.slopeCompensation) * scaleC));
    const V filterSpeed =
        maxLike(vabs(slopeCutoff), maxLike(vabs(mStep.k) * scaleStepK, vabs(mStep.compensation) * scaleC));
    // Cross-mod depth moves the pitch by up to about its own change, in octaves.
    const V pitchBend = maxLike(maxLike(vabs(slope1 - f.slopeIncrement1), vabs(slope2 - f.slopeIncrement2)),
                                vabs(mStep.depth - f.slopeDepth));
    const V pitchSpeed = maxLike(maxLike(vabs(slope1), vabs(slope2)), vabs(mStep.depth));
    f.slopeCutoff = slopeCutoff;
    f.slopeIncrement1 = slope1;
    f.slopeIncrement2 = slope2;
    f.slopeFeedback = mStep.k;
    f.slopeCompensation = mStep.compensation;
    f.slopeDepth = mStep.depth;
    double longest = std::min<double>(k.controlPeriod, 2.0 * length);
    auto limit = [&](V bend, V speed, double tolerance, double step) {
      const double curvature = horizontalMax(select(live, bend, V(0.0))) / span;
      const double fastest = horizontalMax(select(live, speed, V(0.0)));
      if (fastest > 0.0)
        longest = std::min(longest, step / fastest);
      if (curvature > 0.0)
        longest = std::min(longest, std::sqrt(8.0 * tolerance / curvature));
    };
    limit(filterBend, filterSpeed, k.controlTolerance, k.controlStep);
    limit(pitchBend, pitchSpeed, k.pitchTolerance, k.pitchStep);
    // After a bend the first sample is worked out exactly: the values there lie on the bend's far
    // side, which the next period's interpolation starts from.
    if (mBendAhead) {
      longest = 1.0;
      mBendAhead = false;
    } else if (std::floor(mBendLimit) < longest) {
      longest = std::floor(mBendLimit);
      mBendAhead = true;
    }
    mLength = std::max(1, static_cast<int>(longest));
    mLastLength = length;
  }

  // The smallest of row[0 .. size - 1] above y and the largest below (infinite where none is); the
  // row is rising and padded to 32 entries.
  static void around(const double* row, int size, V y, V& up, V& down)
  {
    const double inf = std::numeric_limits<double>::infinity();
    V atOrBelow = V(0.0), below = V(0.0);
    for (int j = 0; j < size; ++j) {
      const V x = V(row[j]);
      atOrBelow = select(x <= y, atOrBelow + V(1.0), atOrBelow);
      below = select(x < y, below + V(1.0), below);
    }
    up = select(atOrBelow < V(static_cast<double>(size)),
                lookup32(row, minLike(atOrBelow, V(static_cast<double>(size - 1)))), V(inf));
    down = select(below > V(0.0), lookup32(row, maxLike(below - V(1.0), V(0.0))), V(-inf));
  }

  // Where a value moving at its last step reaches the next bend (up when rising, down when falling):
  // the period ends before it, so that no period spans a bend.
  void untilBend(V y, V previous, double steps, V up, V down, M lanes)
  {
    const double inf = std::numeric_limits<double>::infinity();
    const V slope = (y - previous) * V(steps);
    const V samples = select(slope > V(0.0), (up - y) / slope, select(slope < V(0.0), (down - y) / slope, V(inf)));
    alignas(64) double lanesOf[V::kWidth];
    select(live & lanes & (samples == samples), samples, V(inf)).store(lanesOf);
    for (int l = 0; l < V::kWidth; ++l)
      mBendLimit = std::min(mBendLimit, lanesOf[l]);
  }

  static double horizontalMax(V v)
  {
    alignas(64) double lanes[V::kWidth];
    v.store(lanes);
    double m = lanes[0];
    for (int l = 1; l < V::kWidth; ++l)
      m = std::max(m, lanes[l]);
    return m;
  }

  // The filter contour, key follow, envelope, LFO and aftertouch on the cutoff, then the ladder's
  // coefficients at the end of the period; returns the per-sample step of the cutoff's logarithm.
  V cutoffChain(V lf, double steps)
  {
    EnvelopeLanes<V>& source = cfg.vcfEnvSelect ? env2f : env1f;
    const V v = source.output(source.level, source.stage, mSourceOvershoot, true);
    const V code = contourCode(source.stage);
    const V u = vcf.value(code, v, mOffset);
    if (cfg.envelopeUp || cfg.envelopeDown) {
      // The contour bends at its curves' points, and where an attack leaves its floor.
      const M attack = code == V(1.0);
      V upA, downA, upC, downC;
      const V inAttack = clampLike(v, V(0.0), V(1.0)), inLevel = clampLike(v, V(0.0), V(2.264));
      around(kVcfEnvAttackLanes.x, kVcfEnvAttackLanes.size, inAttack, upA, downA);
      around(kVcfEnvLevelLanes.x, kVcfEnvLevelLanes.size, inLevel, upC, downC);
      untilBend(select(attack, inAttack, inLevel),
                select(attack, clampLike(f.vcfLastInput, V(0.0), V(1.0)), clampLike(f.vcfLastInput, V(0.0), V(2.264))),
                steps, select(attack, upA, upC), select(attack, downA, downC), live);
      const M floored = live & attack & (f.vcfFloorOn != V(0.0));
      if (any(floored)) {
        const V curve = tableAt(kVcfEnvAttackLanes, inAttack);
        const double inf = std::numeric_limits<double>::infinity();
        untilBend(curve, f.vcfAttackValue, steps, select(curve < f.vcfFloor, f.vcfFloor, V(inf)), V(-inf), floored);
        f.vcfAttackValue = curve;
      }
    }
    f.vcfLastShaped = u;
    f.vcfLastInput = v;
    f.vcfLastCode = code;

    V fc = maxLike(V(1.0), f.cutoffCurrent);
    if (cfg.envelopeUp || cfg.envelopeDown) {
      const M on = live & (u > V(0.0));
      if (any(on)) {
        // The cutoff's place on the knob's travel, cached on the cutoff.
        const M moved = on & (fc != f.cutoffPercentInput);
        if (any(moved)) {
          f.cutoffPercentOutput = select(moved, cutoffPercent(fc, log2(fc)), f.cutoffPercentOutput);
          f.cutoffPercentInput = select(moved, fc, f.cutoffPercentInput);
        }
        const V q = clampLike(f.vcfEnvSign * f.vcfEnvAmount * u + f.cutoffPercentOutput, V(0.0), V(100.0));
        fc = select(on, cutoffFromPercent(q), fc);
        V up, down;
        around(kVcfCutoffLog2Lanes.x, kVcfCutoffLog2Lanes.size, q, up, down);
        untilBend(q, f.vcfPercent, steps, up, down, on);
        f.vcfPercent = q;
      }
    }
    V e = lf * f.vcfLfoAmount + f.keyFollowCurrent;
    if (cfg.aftertouchMode == 1)
      e = e + f.aftertouchOctaves;
    fc = fc * exp2(e);
    if (cfg.envelopeUp) {
      const M low = (source.stage == V(kDecay)) | (source.stage == V(kRelease)) | (u <= V(0.0));
      const M attack = source.stage == V(kAttack);
      fc = select(low, maxLike(fc, V(1.0)), select(attack, maxLike(fc, V(5.0)), maxLike(fc, V(15.0))));
    }
    f.lastFilterCutoff = maxLike(V(1.0), fc);
    {
      const V logFilterCutoff = log2(f.lastFilterCutoff);
      V up, down;
      around(k.cutoffBends, k.cutoffBendCount, logFilterCutoff, up, down);
      untilBend(logFilterCutoff, f.filterLogCutoff, steps, up, down, live);
      f.filterLogCutoff = logFilterCutoff;
    }
    const V cutoff =
        select(f.lastFilterCutoff < V(1.0), V(1.0), minLike(f.lastFilterCutoff, V(0.49 * k.ladderLimitRate)));

    // Resonance curves where the resonance moved, feedback and compensation where either moved.
    const V r = clampLike(f.resonanceCurrent, V(0.0), V(1.0));
    const M resonanceMoved = live & (r != f.ladderResonance);
    if (any(resonanceMoved)) {
      const ladder::ResonanceCurves<V> c = ladder::resonanceCurves(r);
      f.ladderK0 = select(resonanceMoved, c.k0, f.ladderK0);
      f.ladderB = select(resonanceMoved, c.b, f.ladderB);
      f.ladderBlend = select(resonanceMoved, c.blend, f.ladderBlend);
      f.ladderMakeup = select(resonanceMoved, c.makeup, f.ladderMakeup);
      f.ladderJitterDepth = select(resonanceMoved, c.jitterDepth, f.ladderJitterDepth);
      f.ladderResonance = select(resonanceMoved, r, f.ladderResonance);
    }
    const M cutoffMoved = live & (cutoff != f.ladderCutoff);
    const V logCutoff =
        any(cutoffMoved) ? select(cutoffMoved, log2(maxLike(cutoff, V(1.0))), f.ladderLogCutoff) : f.ladderLogCutoff;
    if ((k.ladderStepRatio != 1.0 || k.ladderSmoothsAsAt) && any(cutoffMoved))
      correctLadder(cutoff, cutoffMoved);
    mEnd.k = f.ladderK;
    mEnd.compensation = f.ladderCompensation;
    if (any(cutoffMoved | resonanceMoved)) {
      const ladder::ResonanceCurves<V> c{f.ladderK0, f.ladderB, f.ladderBlend, f.ladderMakeup, f.ladderJitterDepth};
      V kNew, compNew;
      ladder::feedback(cutoff, logCutoff, V(k.ladderLimitRate), c, k.makeupLog2, k.log2Of500, k.log2Of14000, kNew,
                       compNew, [](V x) { return pow10(x); });
      const M moved = cutoffMoved | resonanceMoved;
      mEnd.k = select(moved, kNew * f.ladderFeedbackCorrection, mEnd.k);
      mEnd.compensation = select(moved, compNew, mEnd.compensation);
    }
    mStep.k = (mEnd.k - f.ladderK) * V(steps);
    mStep.compensation = (mEnd.compensation - f.ladderCompensation) * V(steps);
    // The cutoff steps on its logarithm.
    mEnd.cutoff = cutoff * V(1.157);
    mStep.cutoff = exp2((logCutoff - f.ladderLogCutoff) * V(steps));
    mLastCutoff = f.ladderCutoff * V(1.157);
    const V slope = (logCutoff - f.ladderLogCutoff) * V(steps);
    f.ladderCutoff = cutoff;
    f.ladderLogCutoff = logCutoff;
    return slope;
  }

  // The ladder's corrections off its design step rate and off the reference rate, at the set cutoff
  // on the lanes where it moved.
  void correctLadder(V cutoff, M moved)
  {
    const V g0 = ladder::designCoefficient(cutoff, k.ladderLimitRate, k.ladderDesignRate);
    if (k.ladderStepRatio != 1.0) {
      const V step = ladder::chebyshev(k.ladderFit.step, k.ladderFit.top, g0) *
                     ladder::saturatedPull(g0, cutoff, k.ladderStepRatio, k.ladderLimitRate);
      f.ladderStepCorrection = select(moved, step, f.ladderStepCorrection);
      f.ladderFeedbackCorrection =
          select(moved, ladder::chebyshev(k.ladderFit.feedback, k.ladderFit.top, g0), f.ladderFeedbackCorrection);
    }
    if (k.ladderSmoothsAsAt) {
      V b0, b1, p;
      ladder::smoothingAsAt(ladder::chebyshev(k.ladderFit.smoothing, k.ladderFit.top, g0), k.ladderReferenceC5, b0, b1,
                            p);
      f.ladderSmoothB0 = select(moved, b0, f.ladderSmoothB0);
      f.ladderSmoothB1 = select(moved, b1, f.ladderSmoothB1);
      f.ladderSmoothP = select(moved, p, f.ladderSmoothP);
    }
  }

  // The triangle's colouring coefficients for increment magnitude dt (all harmonics at full gain
  // below the fade); false when no harmonic sounds on any lane.
  bool colourFor(V dt, V& active, bool& full, V* const* colour)
  {
    const M fading = live & (V(14.0) * dt > V(0.38));
    full = !any(fading);
    if (full) {
      active = V(1.0);
      return true;
    }
    V c[15];
    const M on = colouring::coefficients(dt, c);
    for (int j = 0; j < 15; ++j)
      *colour[j] = select(V(14.0) * dt > V(0.38), c[j], V(colouring::kFullColour[static_cast<std::size_t>(j)]));
    active = select(on | (V(14.0) * dt <= V(0.38)), V(1.0), V(0.0));
    return any(live & (active != V(0.0)));
  }

  // ---- The audio path, every sample ----

  // Samples from .. to - 1 of a period of length samples, the first at sample a of the block.
  void render(int a, int from, int to, int length, double* acc)
  {
    OscillatorLanes<V> o1, o2;
    CV9_OSCILLATOR_LOAD(f, vco1, o1);
    CV9_OSCILLATOR_LOAD(f, vco2, o2);
    V logInc1 = f.vco1LogIncrement, depth = f.crossModDepth, tremolo = f.tremolo;
    V cutoff = mRunCutoff, kFeedback = f.ladderK, compensation = f.ladderCompensation;
    const int span = k.crossModSpan;
    const V spanScale = V(1.0 / span);
    V history[kMaxCrossModSpan];
    for (int j = 0; j < span; ++j)
      history[j] = V::load(st.vco2History[j] + first);
    V shelfX1 = f.shelfX1, shelfX2 = f.shelfX2, shelfY1 = f.shelfY1, shelfY2 = f.shelfY2;
    V hpfInput = f.hpfInput, hpfOutput = f.hpfOutput;
    V s0 = f.ladderS0, s1 = f.ladderS1, s2 = f.ladderS2, s3 = f.ladderS3;
    ladder::Output<V> ladderOut{f.ladderZ1,      f.ladderZ2,       f.ladderLeakIn1,   f.ladderLeakOut1,
                                f.ladderLeakIn2, f.ladderLeakOut2, f.ladderLastOutput};
    V jitterState = f.ladderJitterState, jitterValue = f.ladderJitter, gain = f.gain, g = f.ladderG;
    V jitterPhase = f.ladderJitterPhase, stepInput = f.ladderStepInput, stepPhase = f.ladderStepPhase;
    V colour1[15], colour2[15];
    for (int j = 0; j < 15; ++j) {
      colour1[j] = mColourFull1 ? V(colouring::kFullColour[static_cast<std::size_t>(j)]) : *mColourOf1[j];
      colour2[j] = mColourFull2 ? V(colouring::kFullColour[static_cast<std::size_t>(j)]) : *mColourOf2[j];
    }
    const bool jitter = any(live & (f.ladderJitterDepth > V(0.0)));
    // Off the design's step rate or the reference rate (constant over the call, read once).
    const bool stepCorrected = k.ladderStepRatio != 1.0, smoothsAsAt = k.ladderSmoothsAsAt;
    const V stepCorrection = f.ladderStepCorrection, smoothB0 = f.ladderSmoothB0, smoothB1 = f.ladderSmoothB1,
            smoothP = f.ladderSmoothP;
    const double dipLength = 8.0 * k.dipTau;
    const V level1 = V(kInverseTanh1) * f.vco1WaveLevel, level2 = V(kInverseTanh1) * f.vco2WaveLevel;
    for (int i = from; i < to; ++i) {
      const int s = a + i - from;
      const bool last = i == length - 1;
      // 8-10: pulse width and the two increments (cross-mod from VCO2's recent outputs).
      const V width = last ? mEnd.pulseWidth : o1.pulseWidth + mStep.pulseWidth;
      o1.pulseWidth = width;
      o2.pulseWidth = width;
      const M driftNow = V(static_cast<double>(i)) == mDriftAt;
      o2.increment = last ? mEnd.increment2 : o2.increment * mStep.increment2;
      if (mDrift && !last)
        o2.increment = select(driftNow, o2.increment * mDriftRatio2, o2.increment);
      if (cfg.crossMod) {
        depth = last ? mEnd.depth : depth + mStep.depth;
        logInc1 = last ? mEnd.logIncrement1 : logInc1 + mStep.logIncrement1;
        if (mDrift && !last)
          logInc1 = select(driftNow, logInc1 + mDriftStep1, logInc1);
        V sum = history[0];
        for (int j = 1; j < span; ++j)
          sum = sum + history[j];
        V xo = sum * spanScale * f.crossModSign * depth;
        xo = select(xo < V(0.0), xo * V(0.65), xo);
        o1.increment = minLike(exp2(logInc1 + xo), V(k.vco1IncrementCeiling));
      } else {
        o1.increment = last ? mEnd.increment1 : o1.increment * mStep.increment1;
        if (mDrift && !last)
          o1.increment = select(driftNow, o1.increment * mDriftRatio1, o1.increment);
      }

      // 11-12: oscillators and hard sync; a noise waveform plays the shared noise.
      V osc1, osc2;
      if (cfg.vco1Wave == 4) {
        osc1 = V(in.noise[s]);
        o1.lastOutput = osc1;
        o1.wrapped = V(0.0);
        o1.syncPending = V(0.0);
      } else {
        osc1 = o1.tick(cfg.vco1Wave, colour1, mColour1, cfg.crossMod != 0, k.dipFactor, dipLength);
      }
      if (cfg.vco2Wave == 4) {
        osc2 = V(in.noise[s]);
        o2.lastOutput = osc2;
        o2.wrapped = V(0.0);
        o2.syncPending = V(0.0);
      } else {
        osc2 = o2.tick(cfg.vco2Wave, colour2, mColour2, false, k.dipFactor, dipLength);
      }
      if (cfg.syncMode == 1) {
        const M wrapped = o1.wrapped != V(0.0);
        if (any(wrapped))
          o2.hardSync(cfg.vco2Wave, o1.syncFraction(), wrapped);
      } else if (cfg.syncMode == 2) {
        const M wrapped = o2.wrapped != V(0.0);
        if (any(wrapped))
          o1.hardSync(cfg.vco1Wave, o2.syncFraction(), wrapped);
      }

      // 13-15: saturation, levels, mix, high-pass.
      const V t1 = ladder::tanh(osc1) * level1;
      V t2 = ladder::tanh(osc2) * level2;
      for (int j = span - 1; j > 0; --j)
        history[j] = history[j - 1];
      history[0] = t2;
      if (cfg.hiShelf) {
        const V y =
            f.shelfB0 * t2 + f.shelfB1 * shelfX1 + f.shelfB2 * shelfX2 - f.shelfA1 * shelfY1 - f.shelfA2 * shelfY2;
        shelfX2 = shelfX1;
        shelfX1 = t2;
        shelfY2 = shelfY1;
        shelfY1 = y;
        t2 = y;
      }
      const V mix = t2 * f.vco2Level + t1 * f.vco1Level;
      hpfOutput = (mix + hpfOutput - hpfInput) * f.hpfCoefficient;
      hpfInput = mix;
      const V x = hpfOutput * V(0.5);

      // 21: the ladder, its cutoff jittered at high resonance.
      cutoff = last ? mEnd.cutoff : cutoff * mStep.cutoff;
      kFeedback = last ? mEnd.k : kFeedback + mStep.k;
      compensation = last ? mEnd.compensation : compensation + mStep.compensation;
      // The jitter steps every sample at 1x up to 48 kHz, else on the lanes where it is due.
      const auto stepJitter = [&](V& state, V& value) {
        state = jitterState * V(1664525.0) + V(1013904223.0);
        state = state - vfloor(state * V(0x1p-32)) * V(0x1p32);
        value = (state / V(4294967295.0) * V(2.0) - V(1.0)) * V(1.0 - k.ladderP3) + V(k.ladderP3) * jitterValue;
      };
      if (k.ladderJitterIncrement == 1.0) {
        stepJitter(jitterState, jitterValue);
      } else {
        const M due = jitterPhase >= V(1.0);
        if (any(due)) {
          V state, value;
          stepJitter(state, value);
          jitterState = select(due, state, jitterState);
          jitterValue = select(due, value, jitterValue);
          jitterPhase = select(due, jitterPhase - V(1.0), jitterPhase);
        }
        jitterPhase = jitterPhase + V(k.ladderJitterIncrement);
      }
      const V jittered =
          jitter ? cutoff * (V(1.0) + V(k.ladderJitterNorm) * jitterValue * f.ladderJitterDepth) : cutoff * V(1.0);
      g = ladder::stepCoefficient(jittered, k.ladderLimitRate, k.ladderRate);
      if (stepCorrected)
        g = minLike(g * stepCorrection, V(0.9));
      if (k.ladderSamplesPerStep == 1) {
        ladder::stages(s0, s1, s2, s3, x, g, kFeedback, cfg.steps);
      } else {
        stepInput = stepInput + x;
        stepPhase = stepPhase + V(1.0);
        const M due = stepPhase >= V(static_cast<double>(k.ladderSamplesPerStep));
        if (any(due)) {
          V n0 = s0, n1 = s1, n2 = s2, n3 = s3;
          ladder::stages(n0, n1, n2, n3, stepInput * V(k.ladderStepScale), g, kFeedback, 1);
          s0 = select(due, n0, s0);
          s1 = select(due, n1, s1);
          s2 = select(due, n2, s2);
          s3 = select(due, n3, s3);
          stepInput = select(due, V(0.0), stepInput);
          stepPhase = select(due, V(0.0), stepPhase);
        }
      }
      const V y = smoothsAsAt
                      ? ladderOut.finishAsAt(x, s3, kFeedback, compensation, f.ladderBlend, smoothB0, smoothB1, smoothP,
                                             V(k.ladderC9))
                      : ladderOut.finish(x, s3, kFeedback, compensation, f.ladderBlend, V(k.ladderC5), V(k.ladderC9));

      // 22-24: tremolo and gain.
      tremolo = last ? mEnd.tremolo : tremolo + mStep.tremolo;
      gain = gain + (mTarget[i] * tremolo - gain) * f.gainCoefficient;
      mOut[i] = y * gain;
    }
    for (int i = from; i < to; ++i) {
      double* sum = acc + (a + i - from) * V::kWidth;
      (V::load(sum) + select(live, mOut[i], V(0.0))).store(sum);
    }

    CV9_OSCILLATOR_STORE(f, vco1, o1);
    CV9_OSCILLATOR_STORE(f, vco2, o2);
    f.crossModDepth = depth;
    f.tremolo = tremolo;
    for (int j = 0; j < span; ++j) {
      double* h = st.vco2History[j] + first;
      select(live, history[j], V::load(h)).store(h);
    }
    f.shelfX1 = shelfX1;
    f.shelfX2 = shelfX2;
    f.shelfY1 = shelfY1;
    f.shelfY2 = shelfY2;
    f.hpfInput = hpfInput;
    f.hpfOutput = hpfOutput;
    f.ladderS0 = s0;
    f.ladderS1 = s1;
    f.ladderS2 = s2;
    f.ladderS3 = s3;
    f.ladderZ1 = ladderOut.z1;
    f.ladderZ2 = ladderOut.z2;
    f.ladderLeakIn1 = ladderOut.leakIn1;
    f.ladderLeakOut1 = ladderOut.leakOut1;
    f.ladderLeakIn2 = ladderOut.leakIn2;
    f.ladderLeakOut2 = ladderOut.leakOut2;
    f.ladderLastOutput = ladderOut.last;
    f.ladderJitterState = jitterState;
    f.ladderJitter = jitterValue;
    f.ladderJitterPhase = jitterPhase;
    f.ladderStepInput = stepInput;
    f.ladderStepPhase = stepPhase;
    f.ladderG = g;
    f.gain = gain;
    if (to == length) {
      f.vco1LogIncrement = mEnd.logIncrement1;
      f.vco2LogIncrement = mEnd.logIncrement2;
      f.ladderK = mEnd.k;
      f.ladderCompensation = mEnd.compensation;
    } else {
      // Inside the period: where the interpolation got to.
      f.vco1LogIncrement = logInc1;
      f.ladderK = kFeedback;
      f.ladderCompensation = compensation;
      mRunCutoff = cutoff;
    }
  }

  struct Controls {
    V increment1 = V(0.0), increment2 = V(0.0), logIncrement1 = V(0.0), logIncrement2 = V(0.0);
    V pulseWidth = V(0.0), depth = V(0.0);
    V cutoff = V(0.0), k = V(0.0), compensation = V(0.0), tremolo = V(0.0);

    template <class F>
    void each(F&& fn)
    {
      V* const all[] = {&increment1, &increment2, &logIncrement1, &logIncrement2, &pulseWidth, &depth,
                        &cutoff,     &k,          &compensation,  &tremolo};
      static_assert(std::size(all) == VoiceLanePeriods::kControls);
      for (int c = 0; c < VoiceLanePeriods::kControls; ++c)
        fn(c, *all[c]);
    }
  };

  VoiceLaneState& st;
  VoiceLaneState& start;
  VoiceLanePeriods& periods;
  const VoiceLaneConfig& cfg;
  const VoiceLaneConstants& k;
  const VoiceLaneBlock& in;
  int first;
  bool fresh;
  LaneFields<V> f;
  M live;
  // The lanes of the partner engine's voices (the second half, when the block names its LFOs).
  M mPartnerLanes = V::maskFromBits(0);
  EnvelopeLanes<V> env1 = CV9_ENVELOPE_LANES(f, env1);
  EnvelopeLanes<V> env1f = CV9_ENVELOPE_LANES(f, env1Filter);
  EnvelopeLanes<V> env2 = CV9_ENVELOPE_LANES(f, env2);
  EnvelopeLanes<V> env2f = CV9_ENVELOPE_LANES(f, env2Filter);
  FilterContourLanes<V> vcf = CV9_FILTER_CONTOUR_LANES(f);
  AmplifierContourLanes<V> vca = CV9_AMPLIFIER_CONTOUR_LANES(f);
  // The triangle colouring's coefficients of each oscillator.
  V* const mColourOf1[15] = {&f.vco1Colour0,  &f.vco1Colour1,  &f.vco1Colour2,  &f.vco1Colour3,  &f.vco1Colour4,
                             &f.vco1Colour5,  &f.vco1Colour6,  &f.vco1Colour7,  &f.vco1Colour8,  &f.vco1Colour9,
                             &f.vco1Colour10, &f.vco1Colour11, &f.vco1Colour12, &f.vco1Colour13, &f.vco1Colour14};
  V* const mColourOf2[15] = {&f.vco2Colour0,  &f.vco2Colour1,  &f.vco2Colour2,  &f.vco2Colour3,  &f.vco2Colour4,
                             &f.vco2Colour5,  &f.vco2Colour6,  &f.vco2Colour7,  &f.vco2Colour8,  &f.vco2Colour9,
                             &f.vco2Colour10, &f.vco2Colour11, &f.vco2Colour12, &f.vco2Colour13, &f.vco2Colour14};

  // Per sample of the control loop: what the filter envelopes' overshoot and the contour's decay
  // offset added to the last sample, and whether the LFO fade was full before it.
  V mOvershoot1f = V(0.0), mOvershoot2f = V(0.0);
  V& mSourceOvershoot = cfg.vcfEnvSelect ? mOvershoot2f : mOvershoot1f;
  V mOffset = V(0.0);
  M mFadeFull = V(0.0) == V(0.0);
  V mTarget[kMaxPeriod];
  V mOut[kMaxPeriod];
  Controls mEnd, mStep;
  V mLastCutoff = V(0.0), mRunCutoff = V(0.0);
  // Where in the period the drift stepped (-1: not), by how much, and its factor on the increments.
  V mDriftAt = V(-1.0), mDriftStep1 = V(0.0), mDriftStep2 = V(0.0), mDriftRatio1 = V(1.0), mDriftRatio2 = V(1.0);
  bool mDrift = false;
  int mLength = 1, mLastLength = 1;
  // The samples until the next bend of an interpolated value, as the period's end predicts it.
  double mBendLimit = 0.0;
  // The next period ends before a bend.
  bool mBendAhead = false;
  bool mColour1 = false, mColour2 = false, mColourFull1 = true, mColourFull2 = true;
};

// The entry points of one lane width (VoiceLaneState.h).
template <class V>
int renderGroup(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc)
{
  GroupKernel<V> kernel(store, config, constants, block, first, live, fresh);
  return kernel.run(acc);
}

template <class V>
void settleGroup(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                 const double* lfo, const double* partnerLfo, int first, int live)
{
  VoiceLaneBlock block;
  block.lfo = lfo;
  block.lfo2 = lfo + 1;
  if (partnerLfo != nullptr) {
    block.partnerLfo = partnerLfo;
    block.partnerLfo2 = partnerLfo + 1;
  }
  GroupKernel<V> kernel(store, config, constants, block, first, live, false);
  kernel.settle();
}

} // namespace cv9::dsp::lanes
