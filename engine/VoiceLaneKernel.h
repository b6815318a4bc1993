// One sample of a group of voices in vector lanes: the plain voice's per-sample steps in the same
// order and with the same operations, branches turned into selects.
#pragma once

// Included only by the sources compiled for one vector width (VoiceLanesAvx2.cpp,
// VoiceLanesAvx512.cpp). Rare cases (stage changes of the contours, a resonance change, a cutoff
// without its cached percentage) are left to the plain voice through the needsScalar lanes.

#include "engine/LaneEnvelope.h"
#include "engine/LaneOscillator.h"

#include <utility>

namespace cv9::dsp::lanes {

// The makeup table (dB over frequency, interpolated on log2 of the frequency).
template <class V>
inline V ladderMakeupDb(const VoiceLaneInputs& in, V hz, V log2Hz)
{
  V end = V(1.0);
  for (int j = 1; j < 10; ++j)
    end = select(V(in.makeupHz[j]) < hz, end + V(1.0), end);
  const V la = gather(in.makeupLog2, end - V(1.0));
  const V lb = gather(in.makeupLog2, end);
  const V da = gather(in.makeupDb, end - V(1.0));
  const V db = gather(in.makeupDb, end);
  const V f = (log2Hz - la) / (lb - la);
  const V r = da + f * (db - da);
  return select(hz <= V(200.0), V(2.5), select(hz >= V(30000.0), V(-18.0), r));
}

template <class V>
void renderGroup(VoiceLaneState& st, const VoiceLaneConfig& cfg, const VoiceLaneInputs& in, int first, int liveBits,
                 double* out, int& needsScalar)
{
  using M = typename V::Mask;
  Lanes<V> L{st, in, first, M{}};
  const M live = V::maskFromBits(liveBits);
  L.needScalar = (!live) & live; // none

  // 1-3: envelopes and the faded LFO.
  EnvelopeLanes<V> e1{}, e1f{}, e2{}, e2f{};
  const M m1 = CV9_ENV_STEP(L, V, env1, e1);
  const V e1Out =
      envelopeOutput(L, e1, m1, st.env1Sustain, st.env1OvershootCoefficient, cfg.shaped[0] != 0, cfg.env1Read != 0);
  const M m1f = CV9_ENV_STEP(L, V, env1Filter, e1f);
  const V f1 = envelopeOutput(L, e1f, m1f, st.env1FilterSustain, st.env1FilterOvershootCoefficient, cfg.shaped[1] != 0,
                              cfg.vcfEnvSelect == 0);
  const M m2 = CV9_ENV_STEP(L, V, env2, e2);
  const V env2Out = envelopeOutput(L, e2, m2, st.env2Sustain, st.env2OvershootCoefficient, cfg.shaped[2] != 0, true);
  const M m2f = CV9_ENV_STEP(L, V, env2Filter, e2f);
  const V f2 = envelopeOutput(L, e2f, m2f, st.env2FilterSustain, st.env2FilterOvershootCoefficient, cfg.shaped[3] != 0,
                              cfg.vcfEnvSelect != 0);
  // The linearized ENV1: 0, as no voice that reads it renders in lanes (Voice::laneConfig).
  const V m = V(0.0);

  V fadeLevel = L.ld(st.fadeLevel);
  V fadeCountdown = L.ld(st.fadeCountdown);
  {
    const M full = fadeLevel >= V(1.0);
    const M waiting = (!full) & (fadeCountdown > V(0.0));
    const M rising = (!full) & (!waiting);
    fadeCountdown = select(waiting, fadeCountdown - V(1.0), fadeCountdown);
    fadeLevel = select(rising, minLike(V(1.0), fadeLevel + L.ld(st.fadeIncrement)), fadeLevel);
  }
  const V fade = select(fadeLevel >= V(1.0), V(1.0), fadeLevel);
  // A full fade returns 1 without reading its level; a rising one returns the new level.
  const V lf = select(L.ld(st.fadeLevel) >= V(1.0), V(1.0), fade) * V(in.lfo);

  // 4: glide.
  const V glideTarget = L.ld(st.glideTarget);
  V glide = L.ld(st.glideCurrent);
  glide = glide + (glideTarget - glide) * L.ld(st.glideCoefficient);
  glide = select(vabs(glideTarget - glide) <= V(1e-9), glideTarget, glide);
  const V g = (glide - glideTarget) / V(12.0);

  // 5: drift every 64 samples.
  V countdown = L.ld(st.driftCountdown) - V(1.0);
  V d0 = L.ld(st.driftPhase0), d1 = L.ld(st.driftPhase1), d2 = L.ld(st.driftPhase2);
  V vco1Drift = L.ld(st.vco1Drift), vco2Drift = L.ld(st.vco2Drift);
  const M drift = live & (countdown <= V(0.0));
  if (any(drift)) {
    countdown = select(drift, V(64.0), countdown);
    const V step = V(kTwoPi * 64.0) / L.ld(st.sampleRate);
    const V twoPi = V(kTwoPi);
    auto advance = [&](V& phase, double speed) {
      V next = phase + step * V(speed);
      next = select(next >= twoPi, next - twoPi, next);
      phase = select(drift, next, phase);
    };
    advance(d0, 0.08);
    advance(d1, 0.17);
    advance(d2, 0.31);
    const V s1 = sin(d0), s2 = sin(d1), s3 = sin(d2);
    const V fast = V(0.2) * (V(0.5) * s1 - V(0.3) * s2 - V(0.2) * s3) / V(1200.0);
    const V common = (s1 + V(0.7) * s2 + V(0.5) * s3) / V(2.2) * L.ld(st.stackDrift) / V(1200.0);
    vco1Drift = select(drift, common + fast, vco1Drift);
    vco2Drift = select(drift, common - fast, vco2Drift);
  }

  // 6-7: pitch modulation in octaves.
  const V vm = lf * L.ld(st.vcoModLfo) + m * L.ld(st.vcoModEnv1);
  const V at = cfg.aftertouchMode == 0 ? L.ld(st.pressure) * L.ld(st.aftertouchSens) * V(2.0) * V(in.lfo2) : V(0.0);
  const V bend = L.ld(st.bend);
  const V oct1 = (L.ld(st.vco1ModSign) * vm + at) / V(12.0) + bend * L.ld(st.vco1BendFactor) / V(12.0) + g + vco1Drift;
  const V oct2 = (L.ld(st.vco2ModSign) * vm + at) / V(12.0) + bend * L.ld(st.vco2BendFactor) / V(12.0) + g + vco2Drift;

  // 8: pulse width.
  const V pwmSource = cfg.pwmSource == 0 ? e1Out : (cfg.pwmSource == 1 ? V(in.lfo) : L.ld(st.pwmKey));
  const V width =
      clampLike(L.ld(st.pwmSign) * L.ld(st.pwmAmount) * pwmSource * V(0.42) + L.ld(st.pulseWidthBase), V(0.0), V(1.0));
  OscillatorLanes<V> o1, o2;
  CV9_OSC_LOAD(L, vco1, o1);
  CV9_OSC_LOAD(L, vco2, o2);
  o1.pulseWidth = clampLike(width, V(0.0), V(1.0));
  o2.pulseWidth = o1.pulseWidth;

  // 9-10: frequencies with exponential cross-mod.
  o2.increment = setFrequency(L.ld(st.vco2Base) * exp2(oct2), L.ld(st.vco2SampleRate));
  V h0 = L.ld(st.vco2History0), h1 = L.ld(st.vco2History1);
  V xo = (h0 + h1) * V(0.5) * L.ld(st.crossModSign) * L.ld(st.crossModDepth);
  xo = select(xo < V(0.0), xo * V(0.65), xo);
  o1.increment = setFrequency(L.ld(st.vco1Base) * exp2(xo + oct1), L.ld(st.vco1SampleRate));

  // 11-12: oscillators and hard sync.
  const ColourFields colourFields1 = CV9_COLOUR_FIELDS(vco1);
  const ColourFields colourFields2 = CV9_COLOUR_FIELDS(vco2);
  Colouring<V> colouring1, colouring2;
  const V osc1 = tickOscillator(L, o1, cfg.vco1Wave, colourFields1, colouring1);
  V osc2;
  if (cfg.vco2Wave == 4) {
    osc2 = V(in.noise);
    o2.lastOutput = osc2;
    o2.wrapped = V(0.0);
    o2.syncPending = V(0.0);
  } else {
    osc2 = tickOscillator(L, o2, cfg.vco2Wave, colourFields2, colouring2);
  }
  if (cfg.syncMode == 1) {
    const M wrapped = o1.wrapped != V(0.0);
    if (any(wrapped))
      hardSync(o2, cfg.vco2Wave, syncFraction(o1), wrapped);
  } else if (cfg.syncMode == 2) {
    const M wrapped = o2.wrapped != V(0.0);
    if (any(wrapped))
      hardSync(o1, cfg.vco1Wave, syncFraction(o2), wrapped);
  }

  // 13-15: saturation, levels, mix, high-pass.
  const V t1 = fastTanhLanes(osc1) * V(kInverseTanh1) * L.ld(st.vco1WaveLevel);
  V t2 = fastTanhLanes(osc2) * V(kInverseTanh1) * L.ld(st.vco2WaveLevel);
  h1 = h0;
  h0 = t2;
  V sx1 = L.ld(st.shelfX1), sx2 = L.ld(st.shelfX2), sy1 = L.ld(st.shelfY1), sy2 = L.ld(st.shelfY2);
  if (cfg.hiShelf) {
    const V y = L.ld(st.shelfB0) * t2 + L.ld(st.shelfB1) * sx1 + L.ld(st.shelfB2) * sx2 - L.ld(st.shelfA1) * sy1 -
                L.ld(st.shelfA2) * sy2;
    sx2 = sx1;
    sx1 = t2;
    sy2 = sy1;
    sy1 = y;
    t2 = y;
  }
  const V mix = t2 * L.ld(st.vco2Level) + t1 * L.ld(st.vco1Level);
  const V hpfOut = (mix + L.ld(st.hpfOutput) - L.ld(st.hpfInput)) * L.ld(st.hpfCoefficient);
  const V x = hpfOut * V(0.5);

  // 16: the filter envelope's contour (stage changes go to the plain voice).
  const V sourceStage = cfg.vcfEnvSelect ? e2f.stage : e1f.stage;
  const V v = cfg.vcfEnvSelect ? f2 : f1;
  const V code = select(sourceStage == V(kAttack), V(1.0),
                        select(sourceStage == V(kDecay), V(2.0), select(sourceStage == V(kRelease), V(3.0), V(0.0))));
  const V previousCode = L.ld(st.vcfLastCode);
  L.needScalar = L.needScalar | (code != previousCode);
  V decayOffset = L.ld(st.vcfDecayOffset);
  const V lastShaped = L.ld(st.vcfLastShaped);
  const M changed = v != L.ld(st.vcfLastInput);
  const M inAttack = code == V(1.0), inDecay = code == V(2.0), inRelease = code == V(3.0);
  V u = lastShaped;
  if (any(changed)) {
    // Each curve only where a lane reads it.
    const V level = any(changed & (!inAttack)) ? tableAt(kVcfEnvLevelLanes, clampLike(v, V(0.0), V(2.264))) : V(0.0);
    V attackValue = V(0.0);
    if (any(changed & inAttack)) {
      attackValue = tableAt(kVcfEnvAttackLanes, clampLike(v, V(0.0), V(1.0)));
      const M floorOn = L.ld(st.vcfFloorOn) != V(0.0);
      attackValue = select(floorOn, maxLike(attackValue, L.ld(st.vcfFloor)), attackValue);
    }
    V decayValue = level + decayOffset;
    V newOffset = decayOffset * L.ld(st.vcfDecayOffsetFactor);
    newOffset = select(vabs(newOffset) < V(1e-6), V(0.0), newOffset);
    const V releaseValue = level * L.ld(st.vcfReleaseScale);
    V value = select(inAttack, attackValue, select(inDecay, decayValue, select(inRelease, releaseValue, level)));
    u = select(changed, value, lastShaped);
    decayOffset = select(changed & inDecay, newOffset, decayOffset);
  }
  decayOffset = select(inDecay, decayOffset, V(0.0));
  const V floorOnAfter = select(inAttack, L.ld(st.vcfFloorOn), V(0.0));

  // 17-20: key follow, smoothing, envelope, LFO and aftertouch on the cutoff.
  V kfTarget = L.ld(st.keyFollowTarget);
  if (cfg.keyFollow)
    kfTarget = (L.ld(st.keyBase) + g) * L.ld(st.vcfKeyFollow);
  else
    kfTarget = V(0.0);
  const V kf = smootherStep(L.ld(st.keyFollowCurrent), kfTarget, L.ld(st.keyFollowCoefficient));
  const V cutoff = smootherStep(L.ld(st.cutoffCurrent), L.ld(st.cutoffTarget), L.ld(st.cutoffCoefficient));
  V fc = maxLike(V(1.0), cutoff);
  const V r = smootherStep(L.ld(st.resonanceCurrent), L.ld(st.resonanceTarget), L.ld(st.resonanceCoefficient));
  if (cfg.envelopeUp || cfg.envelopeDown) {
    const M on = u > V(0.0);
    if (any(on)) {
      L.needScalar = L.needScalar | (on & (fc != L.ld(st.cutoffPercentInput)));
      const V q =
          clampLike(L.ld(st.vcfEnvSign) * L.ld(st.vcfEnvAmount) * u + L.ld(st.cutoffPercentOutput), V(0.0), V(100.0));
      fc = select(on, cutoffFromPercent(q), fc);
    }
  }
  V e = lf * L.ld(st.vcfLfoAmount) + kf;
  if (cfg.aftertouchMode == 1)
    e = e + L.ld(st.aftertouchOctaves);
  fc = fc * exp2(e);
  if (cfg.envelopeUp) {
    const V sourceStageNow = sourceStage;
    const M low = (sourceStageNow == V(kDecay)) | (sourceStageNow == V(kRelease)) | (u <= V(0.0));
    const M attack = sourceStageNow == V(kAttack);
    fc = select(low, maxLike(fc, V(1.0)), select(attack, maxLike(fc, V(5.0)), maxLike(fc, V(15.0))));
  }

  // 21: the ladder.
  const V lastCutoff = maxLike(V(1.0), fc);
  const V ladderRate = L.ld(st.ladderSampleRate);
  const V f = select(lastCutoff < V(1.0), V(1.0), minLike(lastCutoff, V(0.49) * ladderRate));
  const V res = clampLike(r, V(0.0), V(1.0));
  L.needScalar = L.needScalar | (res != L.ld(st.ladderResonance));
  const V oldCutoff = L.ld(st.ladderCutoff);
  const M cutoffChanged = f != oldCutoff;
  V state = L.ld(st.ladderJitterState) * V(1664525.0) + V(1013904223.0);
  state = state - vfloor(state * V(0x1p-32)) * V(0x1p32);
  const V p3 = L.ld(st.ladderP3);
  const V jitterU = state / V(4294967295.0) * V(2.0) - V(1.0);
  const V jitter = jitterU * (V(1.0) - p3) + p3 * L.ld(st.ladderJitter);
  const V depth = L.ld(st.ladderJitterDepth);
  const M stepUpdate = cutoffChanged | (depth > V(0.0));
  V gCoef = L.ld(st.ladderG), kCoef = L.ld(st.ladderK), comp = L.ld(st.ladderCompensation);
  V updates = L.ld(st.ladderUpdates);
  if (any(stepUpdate)) {
    updates = select(stepUpdate, updates + V(1.0), updates);
    const V fs = L.ld(st.ladderOversampling) * ladderRate;
    const V fj = f * V(1.157) * (V(1.0) + L.ld(st.ladderJitterNorm) * jitter * depth);
    const V fcj = select(fj < V(1.0), V(1.0), minLike(fj, V(0.49) * ladderRate));
    const V twoPi = V(kTwoPi);
    gCoef = select(stepUpdate, twoPi * minLike(fcj, V(0.9) * fs / twoPi) / fs, gCoef);
  }
  if (any(cutoffChanged)) {
    const V log2Cutoff = log2(maxLike(f, V(1.0)));
    const V t = (log2Cutoff - V(in.log2Of500)) / (V(in.log2Of14000) - V(in.log2Of500));
    const V vv = (f - V(0.32) * ladderRate) / (V(0.4) * ladderRate - V(0.32) * ladderRate);
    const V k = L.ld(st.ladderK0) * (V(1.0) - V(0.34) * smoothstepLike(t)) * (V(1.0) - smoothstepLike(vv));
    const V b = L.ld(st.ladderB);
    const V makeup = L.ld(st.ladderMakeup);
    V c = b;
    const M withMakeup = makeup > V(0.0);
    if (any(withMakeup & cutoffChanged)) {
      const V db = ladderMakeupDb(in, f, log2Cutoff);
      c = select(withMakeup, b * (V(1.0) + makeup * (pow10(db / V(20.0)) - V(1.0))), b);
    }
    kCoef = select(cutoffChanged, k, kCoef);
    comp = select(cutoffChanged, c, comp);
  }
  V s0 = L.ld(st.ladderS0), s1 = L.ld(st.ladderS1), s2 = L.ld(st.ladderS2), s3 = L.ld(st.ladderS3);
  for (int i = 0; i < cfg.steps; ++i) {
    const V in0 = x - kCoef * s3;
    const V t0 = fastTanhLanes(s0), tt1 = fastTanhLanes(s1), tt2 = fastTanhLanes(s2), t3 = fastTanhLanes(s3);
    const V n0 = s0 + gCoef * (fastTanhLanes(in0) - t0);
    const V n1 = s1 + gCoef * (t0 - tt1);
    const V n2 = s2 + gCoef * (tt1 - tt2);
    const V n3 = s3 + gCoef * (tt2 - t3);
    s0 = n0;
    s1 = n1;
    s2 = n2;
    s3 = n3;
  }
  const V yLadder = (V(1.0) + kCoef) * s3 * comp;
  const V c9 = L.ld(st.ladderC9);
  const V leakOut1 = c9 * (L.ld(st.ladderLeakOut1) + x - L.ld(st.ladderLeakIn1));
  const V leakOut2 = c9 * (L.ld(st.ladderLeakOut2) + leakOut1 - L.ld(st.ladderLeakIn2));
  const V c5 = L.ld(st.ladderC5);
  V z1 = L.ld(st.ladderZ1), z2 = L.ld(st.ladderZ2);
  z1 = z1 + (yLadder - z1) * c5;
  z2 = z2 + (z1 - z2) * c5;
  const V yOut = yLadder + L.ld(st.ladderBlend) * (z2 - yLadder) + V(0.029) * leakOut2;

  // 22-24: tremolo, amplifier contour, gain.
  const V w = cfg.tremolo ? exp((V(1.0) - V(in.lfo)) * V(0.5) * L.ld(st.vcaLfoLog)) : V(1.0);
  const V peak = e2.peak;
  const V n = select(peak > V(1e-9), env2Out / peak, V(0.0));
  const M attack = e2.stage == V(kAttack);
  const M release = e2.stage == V(kRelease);
  const M decay = e2.stage == V(kDecay);
  V captured = select(release, L.ld(st.vcaReleaseCaptured), V(0.0));
  const M retrigger = attack & (L.ld(st.vcaRetrigger) != V(0.0)) & (L.ld(st.vcaPreviousAttack) == V(0.0));
  L.needScalar = L.needScalar | retrigger | (release & (captured == V(0.0)));
  V resume = select(attack, L.ld(st.vcaResume), V(0.0));
  V j = n;
  if (any(attack)) {
    const M resuming = resume != V(0.0);
    const V start = L.ld(st.vcaResumeStart);
    const V base = L.ld(st.vcaResumeBase);
    const V span = V(1.0) - start;
    const V h = select(span <= V(1e-6), V(1.0), clampLike((n - start) / span, V(0.0), V(1.0)));
    const V at = select(resuming, h, n);
    const V a = tableAtFrom(kVcaAttackLanes, at, twentiethsGuess(at));
    j = select(attack, select(resuming, a * (V(1.0) - base) + base, a), j);
  }
  if (any(decay)) {
    const V s = L.ld(st.env2Sustain);
    const V d = V(1.0) - s;
    const V u2 = clampLike(clampLike((n - s) / d, V(0.0), V(1.0)), V(0.0), V(1.0));
    const V shaped = tableAtFrom(kDecayShapeLanes, u2, fineThenCoarseGuess(u2));
    j = select(decay, select(d > V(1e-6), shaped * d + s, n), j);
  }
  if (any(release)) {
    const V level = L.ld(st.vcaReleaseLevel);
    const V rr = clampLike(env2Out / level, V(0.0), V(1.0));
    const V rel = tableAtFrom(kVcaReleaseLanes, rr, fineThenCoarseGuess(rr)) * L.ld(st.vcaReleaseBase);
    j = select(release, select(level > V(1e-6), rel, V(0.0)), j);
  }
  const V vcaLevel = smootherStep(L.ld(st.vcaLevelCurrent), L.ld(st.vcaLevelTarget), L.ld(st.vcaLevelCoefficient));
  V gain = L.ld(st.gain);
  gain = gain + (vcaLevel * j * peak * w - gain) * L.ld(st.gainCoefficient);
  const V result = yOut * gain;
  result.store(out);

  // Commit every lane that rendered here.
  const M ok = live & (!L.needScalar);
  needsScalar = bits(live & L.needScalar);
  if (!any(ok))
    return;
  L.storeAll = needsScalar == 0;
#define CV9_ENV_COMMIT(e, E)                                                                                           \
  commit(L, st.e##Stage, E.stage, ok);                                                                                 \
  commit(L, st.e##Level, E.level, ok);                                                                                 \
  commit(L, st.e##Peak, E.peak, ok);                                                                                   \
  commit(L, st.e##Overshoot, E.overshoot, ok)
  CV9_ENV_COMMIT(env1, e1);
  CV9_ENV_COMMIT(env1Filter, e1f);
  CV9_ENV_COMMIT(env2, e2);
  CV9_ENV_COMMIT(env2Filter, e2f);
#undef CV9_ENV_COMMIT
  CV9_OSC_STORE(L, vco1, o1, ok);
  CV9_OSC_STORE(L, vco2, o2, ok);
  for (const auto& [c, cf] : {std::pair{&colouring1, &colourFields1}, std::pair{&colouring2, &colourFields2}}) {
    if (!c->rebuilt)
      continue;
    for (int k = 0; k < 15; ++k)
      commit(L, cf->colour[k], c->colour[k], ok);
    for (int k = 0; k < 13; ++k)
      commit(L, cf->gain[k], c->gain[k], ok);
    commit(L, cf->allUnity, c->allUnity, ok);
    commit(L, cf->active, c->active, ok);
  }
  commit(L, st.active, select(e2.stage == V(kIdle), V(0.0), V(1.0)), ok);
  commit(L, st.fadeLevel, fadeLevel, ok);
  commit(L, st.fadeCountdown, fadeCountdown, ok);
  commit(L, st.glideCurrent, glide, ok);
  commit(L, st.driftCountdown, countdown, ok);
  commit(L, st.driftPhase0, d0, ok);
  commit(L, st.driftPhase1, d1, ok);
  commit(L, st.driftPhase2, d2, ok);
  commit(L, st.vco1Drift, vco1Drift, ok);
  commit(L, st.vco2Drift, vco2Drift, ok);
  commit(L, st.vco2History0, h0, ok);
  commit(L, st.vco2History1, h1, ok);
  if (cfg.hiShelf) {
    commit(L, st.shelfX1, sx1, ok);
    commit(L, st.shelfX2, sx2, ok);
    commit(L, st.shelfY1, sy1, ok);
    commit(L, st.shelfY2, sy2, ok);
  }
  commit(L, st.hpfInput, mix, ok);
  commit(L, st.hpfOutput, hpfOut, ok);
  commit(L, st.vcfLastShaped, u, ok);
  commit(L, st.vcfLastInput, v, ok);
  commit(L, st.vcfLastCode, code, ok);
  commit(L, st.vcfDecayOffset, decayOffset, ok);
  commit(L, st.vcfFloorOn, floorOnAfter, ok);
  commit(L, st.keyFollowCurrent, kf, ok);
  commit(L, st.keyFollowTarget, kfTarget, ok);
  commit(L, st.cutoffCurrent, cutoff, ok);
  commit(L, st.resonanceCurrent, r, ok);
  commit(L, st.lastFilterCutoff, lastCutoff, ok);
  commit(L, st.ladderCutoff, f, ok);
  commit(L, st.ladderG, gCoef, ok);
  commit(L, st.ladderK, kCoef, ok);
  commit(L, st.ladderCompensation, comp, ok);
  commit(L, st.ladderZ1, z1, ok);
  commit(L, st.ladderZ2, z2, ok);
  commit(L, st.ladderS0, s0, ok);
  commit(L, st.ladderS1, s1, ok);
  commit(L, st.ladderS2, s2, ok);
  commit(L, st.ladderS3, s3, ok);
  commit(L, st.ladderLeakIn1, x, ok);
  commit(L, st.ladderLeakOut1, leakOut1, ok);
  commit(L, st.ladderLeakIn2, leakOut1, ok);
  commit(L, st.ladderLeakOut2, leakOut2, ok);
  commit(L, st.ladderJitter, jitter, ok);
  commit(L, st.ladderJitterState, state, ok);
  commit(L, st.ladderUpdates, updates, ok);
  commit(L, st.vcaLastJ, j, ok);
  commit(L, st.vcaReleaseCaptured, captured, ok);
  commit(L, st.vcaResume, resume, ok);
  commit(L, st.vcaPreviousAttack, select(attack, V(1.0), V(0.0)), ok);
  commit(L, st.vcaLevelCurrent, vcaLevel, ok);
  commit(L, st.gain, gain, ok);
}

} // namespace cv9::dsp::lanes
