// What every tone and patch parameter does to a tone engine, and the fan-out setters.
#include "engine/ToneEngine.h"

#include "params/ParamCurves.h"
#include "params/ParamDescriptor.h"
#include "engine/ToneParameterTables.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

namespace {

double c01(double n) { return std::clamp(n, 0.0, 1.0); }

double at100(std::span<const ParamPoint> table, double n) { return InterpolatePoints(table, 100.0 * c01(n)); }

} // namespace

// Turns one tone parameter's normalized value n into settings on every voice, chosen by
// upperIndex. index only picks the descriptor that converts n to its plain value. Most cases pass
// that plain value v, or its rounded integer w, to a fan-out setter. The envelope-time and
// envelope-table cases read n through their own curves instead. An unknown upperIndex changes
// nothing.
void ToneEngine::applyToneParameter(std::int32_t index, std::int32_t upperIndex, double n)
{
  const double v = ParamNormalizedToValue(index, n);
  // Switch parameters are rounded to the nearest integer, so a plain value of 1.6 selects 2.
  const int w = static_cast<int>(std::round(v));
  // Each helper applies f to one envelope family of every voice: envs1 to the ENV1 pair, envs2 to
  // the ENV2 pair, envsAll to all four. An ENV1 or ENV2 setting therefore reaches both the
  // amplitude copy and the filter copy.
  auto envs1 = [this](auto f) {
    forEachVoice([&f](Voice& voice) {
      f(voice.env1());
      f(voice.env1Filter());
    });
  };
  auto envs2 = [this](auto f) {
    forEachVoice([&f](Voice& voice) {
      f(voice.env2());
      f(voice.env2Filter());
    });
  };
  auto envsAll = [this](auto f) {
    forEachVoice([&f](Voice& voice) {
      f(voice.env1());
      f(voice.env1Filter());
      f(voice.env2());
      f(voice.env2Filter());
    });
  };
  switch (upperIndex) {
  case 18:
    setVcoKeyFollow(v);
    break;
  case 19:
    // Only 0 and 2 pass through; any other value selects 1. Voice::updatePitch treats 1 as full
    // key follow on both oscillators.
    setVcoKeyFollowSel(w == 0 || w == 2 ? w : 1);
    break;
  case 20:
    setVco1Mod(w == 1 || w == 2 ? w : 0);
    break;
  case 21:
    // The 0..4 switch becomes a signed range -2..2, which Voice also clamps to.
    setVco1Range(w - 2);
    break;
  case 22:
    // VCO1 takes the waveform cast from 0, 2 or 3 as given; 1 and any out-of-range value fall back
    // to Sawtooth.
    setVco1Wave(w == 0 || w == 2 || w == 3 ? static_cast<OscWaveform>(w) : OscWaveform::Sawtooth);
    break;
  case 23:
    setVco2Mod(w == 1 || w == 2 ? w : 0);
    break;
  case 24:
    setVco2Range(w);
    break;
  case 25:
    // VCO2 maps 3 to Noise by name rather than by cast; values other than 0, 2 and 3 become
    // Sawtooth.
    setVco2Wave(w == 0 || w == 2 ? static_cast<OscWaveform>(w) : w == 3 ? OscWaveform::Noise : OscWaveform::Sawtooth);
    break;
  case 26:
    setVco2Fine(v);
    break;
  case 27:
    setVcoMix(v);
    break;
  case 28:
    setHpfCutoff(v);
    break;
  case 29:
    setVcfCutoff(v);
    break;
  case 30:
    setVcfResonance(v);
    break;
  case 31:
    setVcfEnvSelect(w != 0 ? 1 : 0);
    break;
  case 32:
    setVcfEnvPolarity(w != 0);
    break;
  case 33:
    setVcfEnvAmount(at100(kVcfEnvDepthPoints, n));
    break;
  case 34:
    setVcfLfoAmount(v);
    break;
  case 35:
    setVcfKeyFollow(v);
    break;
  case 36:
    setVcaLevel(v);
    break;
  case 37:
    setVcaLfoAmount(v);
    break;
  case 38: {
    const double a = EnvAttackCurve(n);
    // The filter copy's attack is the amplitude attack times 1.4 times a factor read from the same
    // knob position. So n = 0 gives 0.7·a, and n of 0.9 or more gives 1.4·a.
    const double filterAttack = a * 1.4 * at100(kEnv1FilterAttackScalePoints, n);
    forEachVoice([a, filterAttack](Voice& voice) {
      voice.env1().setAttack(a);
      voice.env1Filter().setAttack(filterAttack);
    });
    break;
  }
  case 39: {
    const double d = EnvDecayCurve(n);
    envs1([d](Envelope& e) { e.setDecay(d); });
    break;
  }
  case 40:
    envs1([v](Envelope& e) { e.setSustain(v); });
    break;
  case 41: {
    const double r = EnvReleaseCurve(n);
    envs1([r](Envelope& e) { e.setRelease(r); });
    break;
  }
  case 42:
    envs1([v](Envelope& e) { e.setKeyFollow(v); });
    break;
  case 43:
    // Stored switch value 0 turns dynamics on; any other value turns them off for both envelopes
    // of the pair.
    envs1([w](Envelope& e) { e.setDynamicsOn(w == 0); });
    break;
  case 44: {
    // ENV2 times come from breakpoint tables, limited to 0.1..40000 and then scaled per stage
    // (1.244 attack, 0.64 decay, 0.87 release). As a result no ENV2 time reaches 0.
    const double a = std::clamp(at100(kEnvAttackPoints, n), 0.1, 40000.0) * 1.244;
    envs2([a](Envelope& e) { e.setAttack(a); });
    break;
  }
  case 45: {
    const double d = std::clamp(at100(kEnv2DecayPoints, n), 0.1, 40000.0) * 0.64;
    envs2([d](Envelope& e) { e.setDecay(d); });
    break;
  }
  case 46: {
    const double s = std::clamp(at100(kEnv2SustainPoints, n), 0.0, 1.0);
    envs2([s](Envelope& e) { e.setSustain(s); });
    break;
  }
  case 47: {
    const double r = std::clamp(at100(kEnv2ReleasePoints, n), 0.1, 40000.0) * 0.87;
    envs2([r](Envelope& e) { e.setRelease(r); });
    break;
  }
  case 48: {
    const double k = at100(kEnv2KeyFollowPoints, n);
    envs2([k](Envelope& e) { e.setKeyFollow(k); });
    break;
  }
  case 49:
    envs2([w](Envelope& e) { e.setDynamicsOn(w == 0); });
    break;
  case 50:
    setLfoRate(v);
    // One knob sets both the LFO rate from its descriptor and the random wave's rate, which is
    // read from its own table rather than taken from v.
    setLfoRandomRate(at100(kLfoRandomRatePoints, n));
    break;
  case 51:
    // Values 1..4 cast straight to LfoWave; 0 and anything out of range select Triangle.
    setLfoWave(w >= 1 && w <= 4 ? static_cast<LfoWave>(w) : LfoWave::Triangle);
    break;
  case 52:
    setLfoDelay(v);
    break;
  case 53:
    setVcoModLfo(v);
    break;
  case 54:
    setVcoModEnv1(v);
    break;
  case 55:
    setPulseWidth(v);
    break;
  case 56:
    setPwmAmount(v);
    break;
  case 57:
    setPwmSource(w);
    break;
  case 58:
    setPwmPolarity(w != 0);
    break;
  case 59:
    setCrossMod(v);
    break;
  case 60:
    setCrossModEnv1(v);
    break;
  case 61:
    setCrossModPolarity(w != 0);
    break;
  case 62:
    setVcoSync(w);
    break;
  case 63:
    // Dynamics time receives the raw normalized value, not the descriptor's plain value.
    envsAll([n](Envelope& e) { e.setDynamicsTime(n); });
    break;
  case 64: {
    // The dynamics level table is keyed by a plain 0..1 value, so v is clamped rather than scaled
    // to percent.
    const double level = InterpolatePoints(kDynamicsLevelPoints, c01(v));
    envsAll([level](Envelope& e) { e.setDynamicsLevel(level); });
    break;
  }
  case 65:
    envsAll([w](Envelope& e) { e.setResetMode(w == 0); });
    break;
  case 181:
    setLfoSync(w != 0);
    break;
  case 182:
    setLfoSyncDivision(w);
    break;
  default:
    break;
  }
}

void ToneEngine::applyPatchParameter(std::int32_t index, std::int32_t upperIndex, double n)
{
  const double v = ParamNormalizedToValue(index, n);
  const int w = static_cast<int>(std::round(v));
  switch (upperIndex) {
  case 6:
    // The 0..4 octave switch becomes a shift of -2..+2 octaves.
    setOctaveShift(w - 2);
    break;
  case 7:
    setAssignMode(w);
    break;
  case 8:
    setUnisonDetune(v);
    break;
  case 9:
    setHoldMode(w);
    break;
  case 10:
    setPortamento(v);
    break;
  case 11:
    setBendRange(v);
    break;
  case 12:
    setVco1Bend(w == 0 || w == 2 ? w : 1);
    break;
  case 13:
    setVco2Bend(w == 0 || w == 2 ? w : 1);
    break;
  case 14:
    setAftertouchSens(v);
    break;
  case 15:
    setLfo2Rate(v);
    break;
  case 16:
    setAftertouchMode(w);
    break;
  case 185:
    setLfo2Sync(w != 0);
    break;
  case 186:
    setLfo2SyncDivision(w);
    break;
  default:
    break;
  }
}

void ToneEngine::setMasterTune(double cents)
{
  forEachVoice([cents](Voice& v) { v.setMasterTune(cents); });
}

// Sensitivity reaches all four envelopes of every voice, the same fan-out envsAll gives the
// dynamics time and level.
void ToneEngine::setDynamicsSens(double sens)
{
  forEachVoice([sens](Voice& v) {
    v.env1().setDynamicsSens(sens);
    v.env1Filter().setDynamicsSens(sens);
    v.env2().setDynamicsSens(sens);
    v.env2Filter().setDynamicsSens(sens);
  });
}

void ToneEngine::setVcoKeyFollow(double x)
{
  forEachVoice([x](Voice& v) { v.setVcoKeyFollow(x); });
}
void ToneEngine::setVcoKeyFollowSel(int sel)
{
  forEachVoice([sel](Voice& v) { v.setVcoKeyFollowSel(sel); });
}
void ToneEngine::setVco1Mod(int mode)
{
  forEachVoice([mode](Voice& v) { v.setVco1Mod(mode); });
}
void ToneEngine::setVco1Range(int range)
{
  forEachVoice([range](Voice& v) { v.setVco1Range(range); });
}
void ToneEngine::setVco1Wave(OscWaveform w)
{
  forEachVoice([w](Voice& v) { v.setVco1Wave(w); });
}
void ToneEngine::setVco2Mod(int mode)
{
  forEachVoice([mode](Voice& v) { v.setVco2Mod(mode); });
}
void ToneEngine::setVco2Range(int range)
{
  forEachVoice([range](Voice& v) { v.setVco2Range(range); });
}

void ToneEngine::setVco2Wave(OscWaveform w)
{
  forEachVoice([w](Voice& v) { v.setVco2Wave(w); });
  // Records whether VCO2 plays noise as a relaxed atomic flag. Relaxed order means the store
  // orders no other memory.
  mSharedNoiseNeeded.store(w == OscWaveform::Noise ? 1 : 0, std::memory_order_relaxed);
}

void ToneEngine::setVco2Fine(double cents)
{
  forEachVoice([cents](Voice& v) { v.setVco2Fine(cents); });
}
void ToneEngine::setVcoMix(double x)
{
  forEachVoice([x](Voice& v) { v.setVcoMix(x); });
}
void ToneEngine::setHpfCutoff(double hz)
{
  forEachVoice([hz](Voice& v) { v.setHpfCutoff(hz); });
}
void ToneEngine::setVcfCutoff(double hz)
{
  forEachVoice([hz](Voice& v) { v.setVcfCutoff(hz); });
}
void ToneEngine::setVcfResonance(double r)
{
  forEachVoice([r](Voice& v) { v.setVcfResonance(r); });
}
void ToneEngine::setVcfEnvSelect(int sel)
{
  forEachVoice([sel](Voice& v) { v.setVcfEnvSelect(sel); });
}
void ToneEngine::setVcfEnvPolarity(bool inv)
{
  forEachVoice([inv](Voice& v) { v.setVcfEnvPolarity(inv); });
}
void ToneEngine::setVcfEnvAmount(double p)
{
  forEachVoice([p](Voice& v) { v.setVcfEnvAmount(p); });
}
void ToneEngine::setVcfLfoAmount(double o)
{
  forEachVoice([o](Voice& v) { v.setVcfLfoAmount(o); });
}
void ToneEngine::setVcfKeyFollow(double x)
{
  forEachVoice([x](Voice& v) { v.setVcfKeyFollow(x); });
}
void ToneEngine::setVcaLevel(double x)
{
  forEachVoice([x](Voice& v) { v.setVcaLevel(x); });
}
void ToneEngine::setVcaLfoAmount(double x)
{
  forEachVoice([x](Voice& v) { v.setVcaLfoAmount(x); });
}
void ToneEngine::setVcoModLfo(double s)
{
  forEachVoice([s](Voice& v) { v.setVcoModLfo(s); });
}
void ToneEngine::setVcoModEnv1(double s)
{
  forEachVoice([s](Voice& v) { v.setVcoModEnv1(s); });
}

void ToneEngine::setPulseWidth(double x)
{
  // x = 50 gives a = 0 and c = 0, hence width 0.5; x = 0 gives c = 100, hence width 0. Up to c =
  // 95 the width falls linearly from 0.5 to 0.014, then to 0 at c = 100. Example: x = 25 gives c =
  // 50 and width 0.5 - 0.486·50/95 ≈ 0.244.
  const double a = 1.0 - std::clamp(x, 0.0, 50.0) / 50.0;
  const double c = std::clamp(100.0 * a, 0.0, 100.0);
  const double width = c <= 95.0 ? 0.5 - 0.486 * c / 95.0 : 0.014 * (1.0 - (c - 95.0) / 5.0);
  const double base = std::clamp(width, 0.0, 0.5);
  forEachVoice([base](Voice& v) { v.setPulseWidth(base); });
}

void ToneEngine::setPwmAmount(double x)
{
  forEachVoice([x](Voice& v) { v.setPwmAmount(x); });
}
void ToneEngine::setPwmSource(int s)
{
  forEachVoice([s](Voice& v) { v.setPwmSource(s); });
}
void ToneEngine::setPwmPolarity(bool inv)
{
  forEachVoice([inv](Voice& v) { v.setPwmPolarity(inv); });
}
void ToneEngine::setCrossMod(double x)
{
  forEachVoice([x](Voice& v) { v.setCrossMod(x); });
}
void ToneEngine::setCrossModEnv1(double x)
{
  forEachVoice([x](Voice& v) { v.setCrossModEnv1(x); });
}
void ToneEngine::setCrossModPolarity(bool inv)
{
  forEachVoice([inv](Voice& v) { v.setCrossModPolarity(inv); });
}
void ToneEngine::setVcoSync(int mode)
{
  forEachVoice([mode](Voice& v) { v.setVcoSync(mode); });
}
void ToneEngine::setOctaveShift(int o)
{
  forEachVoice([o](Voice& v) { v.setOctaveShift(o); });
}
// Detune is kept on the engine, limited to 0..1, instead of being pushed to each voice.
void ToneEngine::setUnisonDetune(double x) { mUnisonDetune = std::clamp(x, 0.0, 1.0); }
void ToneEngine::setPortamento(double ms)
{
  forEachVoice([ms](Voice& v) { v.setGlideTime(ms); });
}
void ToneEngine::setBendRange(double s)
{
  forEachVoice([s](Voice& v) { v.setBendRange(s); });
}
void ToneEngine::setVco1Bend(int mode)
{
  forEachVoice([mode](Voice& v) { v.setVco1Bend(mode); });
}
void ToneEngine::setVco2Bend(int mode)
{
  forEachVoice([mode](Voice& v) { v.setVco2Bend(mode); });
}
void ToneEngine::setAftertouchSens(double x)
{
  forEachVoice([x](Voice& v) { v.setAftertouchSens(x); });
}
void ToneEngine::setAftertouchMode(int mode)
{
  forEachVoice([mode](Voice& v) { v.setAftertouchMode(mode); });
}

} // namespace cv9::dsp
