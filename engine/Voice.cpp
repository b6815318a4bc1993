// The voice's per-sample signal path, pitch computation and contour state machines.
#include "engine/Voice.h"

#include "params/BreakpointTables.h"
#include "params/ParamCurves.h"
#include "params/ParamInverses.h"
#include "dsp/FastTanh.h"
#include "engine/VoiceTables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <numbers>
#include <type_traits>

namespace cv9::dsp {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// 1 / tanh(1): after the tanh saturation, this scales a full-scale input of 1 back to about 1.
constexpr double kInverseTanh1 = 1.3130352854993315;

// One-pole coefficient for a time constant in seconds. At 48000 Hz and 0.005 s it is 1 -
// exp(-1/240) ≈ 0.00416, so each step closes about 0.4 percent of the gap.
double smoothingCoefficient(double rate, double seconds) { return 1.0 - std::exp(-1.0 / (rate * seconds)); }

// Fractional part, kept in [0,1) also for negative x: frac(-0.25) = 0.75.
double frac(double x) { return x - std::floor(x); }

// Sub-sample position of the master's wrap: its phase after the wrap divided by its increment.
// Phase 0.002 with increment 0.004 gives 0.5. A zero increment, or a result outside [0,1), gives
// 0.
double syncFraction(const Oscillator& master)
{
  const double inc = master.increment();
  if (inc == 0.0)
    return 0.0;
  const double f = master.phase() / inc;
  return (f >= 0.0 && f < 1.0) ? f : 0.0;
}

// The filter contour's level curve, searched from the segment of its previous input (the envelope
// moves little from one sample to the next); the search finds the same segment from any start.
double vcfLevelCurve(double v, std::size_t& segment)
{
  const double t = std::clamp(v, 0.0, 2.264);
  segment = FirstPointReachingFrom(kVcfEnvLevelPoints, t, segment);
  return InterpolateSegment(kVcfEnvLevelPoints, segment, t);
}

} // namespace

Voice::Voice() { setVcoMix(mVcoMix); }

// Sets up every part for the rate (48000 when not above 0). The ladder also gets that rate divided
// by the oversampling factor, taken as at least 1. Then it fixes the envelope shape flags,
// smoothing coefficients and VCO2's high shelf, and ends by deriving glide and pitch from whatever
// the setters stored earlier.
void Voice::prepare(double sampleRate, int oversampling)
{
  mSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
  const double rate = mSampleRate;
  mVco1.prepare(rate);
  mVco2.prepare(rate);
  mHpf.prepare(rate);
  mHpf.setCutoff(mHpfCutoffRequest);
  mHpfCutoffApplied = mHpfCutoffRequest;
  mVcf.prepare(rate, rate / std::max(oversampling, 1));
  mCrossModSpan = crossModSpan(rate);
  mVco1Ceiling = vco1Ceiling(rate);
  mEnv1.prepare(rate);
  mEnv1Filter.prepare(rate);
  mEnv2.prepare(rate);
  mEnv2Filter.prepare(rate);
  mLfoFade.prepare(rate);

  // Only the two filter copies get timeCurveB, overshoot and shapedDecay, and only ENV2 gets
  // levelCurveB; prepare sets these again on every call.
  mEnv1Filter.timeCurveB = 1;
  mEnv1Filter.overshoot = 1;
  mEnv1Filter.shapedDecay = 1;
  mEnv2.levelCurveB = 1;
  mEnv2Filter.timeCurveB = 1;
  mEnv2Filter.overshoot = 1;
  mEnv2Filter.shapedDecay = 1;

  mCutoff.coefficient = smoothingCoefficient(rate, 0.005);
  mResonance.coefficient = smoothingCoefficient(rate, 0.005);
  mVcaLevel.coefficient = smoothingCoefficient(rate, 0.005);
  mKeyFollow.coefficient = smoothingCoefficient(rate, 0.008);
  // The output gain follows its target with an 80 µs time constant, about 0.23 per sample at 48000
  // Hz.
  mGainCoefficient = smoothingCoefficient(rate, 0.00008);
  mGain = 0.0;
  // Per-sample factor of the filter contour's decay offset, a 4 ms time constant. vcfContour
  // applies it on each decay sample whose input or stage changed.
  mVcfDecayOffsetFactor = std::exp(-1.0 / (rate * 0.004));

  mVco1.waveform = mVco1Wave;
  mVco2.waveform = mVco2Wave;

  // Below an internal rate of about 35.6 kHz the corner is limited as designBiquad says.
  designBiquad(mHiShelf, BiquadType::HighShelf, 16000.0, -5.0, 0.707, rate);
  mHiShelf.clearState();

  mGlideTime = std::max(0.0, mGlideTime);
  refreshRateDependent();
  updatePitch();
}

// Coefficients that depend on the rate are derived here, on the thread that renders.
void Voice::refreshRateDependent()
{
  // n is the glide's time constant in samples, chosen so the gap has shrunk tenfold after
  // mGlideTime. Example: 100 ms at 48000 Hz gives n ≈ 2085 and a coefficient of about 0.00048.
  const double n = mGlideTime * 0.001 * mSampleRate / std::numbers::ln10;
  // Glide time 0, or a time constant under one sample, gives coefficient 1: the pitch jumps to the
  // target.
  mGlideCoefficient = (mGlideTime <= 0.0 || n < 1.0) ? 1.0 : 1.0 - std::exp(-1.0 / n);
  mGlideCoefficientTime = mGlideTime;
  // The high-pass cutoff is retuned only here, from the stored request, so setters need only store
  // it.
  if (mHpfCutoffRequest != mHpfCutoffApplied) {
    mHpf.setCutoff(mHpfCutoffRequest);
    mHpfCutoffApplied = mHpfCutoffRequest;
  }
}

void Voice::setGlideTime(double ms) { mGlideTime = ms; }

// Returns every oscillator, filter, envelope and contour state to rest and marks the voice
// inactive. Note, glide and pitch settings are kept.
void Voice::reset()
{
  mVco1.reset();
  mVco2.reset();
  mHpf.reset();
  mVcf.reset();
  mEnv1.reset();
  mEnv1Filter.reset();
  mEnv2.reset();
  mEnv2Filter.reset();
  mLfoFade.reset();
  mCutoff.jump();
  mResonance.jump();
  mVcaLevel.jump();
  mVcaLastJ = 0.0;
  mVcaReleaseBase = 0.0;
  mVcaReleaseLevel = 0.0;
  mVcaReleaseCaptured = 0;
  mVcaResume = 0;
  mVcaResumeStart = 0.0;
  mVcaResumeBase = 0.0;
  mVcaRetrigger = 0;
  mVcaPreviousAttack = 0;
  std::fill(std::begin(mVco2History), std::end(mVco2History), 0.0);
  mKeyFollow.current = mKeyFollow.target = 0.0;
  mVcfLastShaped = 0.0;
  mVcfLastInput = 0.0;
  mVcfLastCode = 0;
  mVcfReleaseScale = 1.0;
  mVcfDecayOffset = 0.0;
  mVcfFloorOn = 0;
  mVcfFloor = 0.0;
  mVcfRetrigger = 0;
  mGain = 0.0;
  mHiShelf.clearState();
  mActive = 0;
}

void Voice::updatePitch()
{
  // Stack detune, master tune and start offset, all in cents, become semitones. t is the note's
  // distance from note 60 after the octave shift.
  const double c = (mStackDetune + mMasterTune + mPitchOffset) / 100.0;
  const double t = mNote + 12.0 * mOctaveShift - 60.0;
  // Key follow scales only VCO1 when the selector is 0 and only VCO2 when it is 2; any other
  // selector leaves both at full follow.
  const double k1 = mVcoKeyFollowSel == 0 ? mVcoKeyFollow : 1.0;
  const double k2 = mVcoKeyFollowSel == 2 ? mVcoKeyFollow : 1.0;
  // Example: note 69, no shift, range 0, full follow and no cents give 440 · 2^0 = 440 Hz; each
  // range step is one octave.
  mVco1Base = 440.0 * std::exp2((t * k1 + 60.0 + c + 12.0 * mVco1Range - 69.0) / 12.0);
  const double position = std::clamp(mVco2FinePosition, 0.0, 1.0);
  double o = 0.0;
  // VCO2's offset o in semitones. Range 0 uses the fine position in whole semitones from -72 to
  // -24. Range 6 reads kVco2HiPoints. Ranges 1..5 are octaves around range 3 plus the fine cents.
  // Example: range 0 at position 0.5 gives floor(25) - 72 = -47.
  if (mVco2Range <= 0)
    o = std::clamp(std::floor(position * 50.0) - 72.0, -72.0, -24.0);
  else if (mVco2Range >= 6)
    o = InterpolatePoints(kVco2HiPoints, position * 100.0);
  else
    o = (mVco2Range - 3) * 12.0 + mVco2Fine / 100.0;
  mVco2Base = 440.0 * std::exp2((t * k2 + 60.0 + c + o - 69.0) / 12.0);
}

void Voice::seedDrift(int k)
{
  // Different voice indices k get different starting phases for the three drift sines, from
  // fractional parts of k times fixed multipliers.
  mDriftPhase[0] = kTwoPi * frac(k * 0.61803);
  mDriftPhase[1] = kTwoPi * frac(k * 1.73205 + 0.37);
  mDriftPhase[2] = kTwoPi * frac(k * 2.41421 + 0.71);
}

void Voice::setStartOffsets(bool enabled, double phase, double cents)
{
  mStartOffsetEnabled = enabled ? 1 : 0;
  // The phase is wrapped into [0,1); the cents offset counts only while enabled.
  mStartPhase = phase - std::floor(phase);
  mPitchOffset = enabled ? cents : 0.0;
  updatePitch();
}

void Voice::setOscillatorPhases(double phase)
{
  mVco1.setPhase(phase);
  mVco2.setPhase(phase);
}

void Voice::setMasterTune(double cents)
{
  mMasterTune = std::clamp(cents, -100.0, 100.0);
  updatePitch();
}

void Voice::setOctaveShift(int octaves)
{
  mOctaveShift = std::clamp(octaves, -2, 2);
  updatePitch();
}

void Voice::setVco1Range(int range)
{
  mVco1Range = std::clamp(range, -2, 2);
  updatePitch();
}

void Voice::setVco2Range(int range)
{
  mVco2Range = std::clamp(range, 0, 6);
  updatePitch();
}

void Voice::setVcoKeyFollow(double amount)
{
  mVcoKeyFollow = std::clamp(amount, 0.0, 1.0);
  updatePitch();
}

void Voice::setVcoKeyFollowSel(int sel)
{
  mVcoKeyFollowSel = sel;
  updatePitch();
}

void Voice::setStackDetune(double cents)
{
  mStackDetune = std::clamp(cents, -100.0, 100.0);
  updatePitch();
}

void Voice::setVco2Fine(double cents)
{
  mVco2Fine = std::clamp(cents, -50.0, 50.0);
  // The 0..1 fine position is recovered from the cents through the inverse of kVco2FinePoints,
  // because ranges 0 and 6 read the position rather than the cents.
  mVco2FinePosition = TableInverse(kVco2FinePoints, mVco2Fine, kVco2FinePoints.front().y, kVco2FinePoints.back().y);
  updatePitch();
}

void Voice::setStackDrift(double cents) { mStackDrift = cents < 0.0 ? 0.0 : cents; }
void Voice::setPressure(double pressure) { mPressure = std::clamp(pressure, 0.0, 1.0); }
void Voice::setAftertouchSens(double sens) { mAftertouchSens = std::clamp(sens, 0.0, 1.0); }

void Voice::setVcoMix(double x)
{
  mVcoMix = x;
  // The knob reads kVcoMixPoints to a balance a. Both levels are then divided by the 2.55-norm of
  // (1 - a, a), so each end plays one oscillator at 1 and the middle raises both. Example: a = 0.5
  // gives n ≈ 0.656 and both levels ≈ 0.762.
  const double a = std::clamp(InterpolatePoints(kVcoMixPoints, std::clamp(x, 0.0, 1.0) * 100.0), 0.0, 1.0);
  const double n = std::pow(std::pow(1.0 - a, 2.55) + std::pow(a, 2.55), 1.0 / 2.55);
  if (n <= 1e-9) {
    mVco1Level = 1.0;
    mVco2Level = 0.0;
  } else {
    mVco1Level = (1.0 - a) / n;
    mVco2Level = a / n;
  }
}

void Voice::setPulseWidth(double width) { mPulseWidthBase = std::clamp(width, 0.0, 0.5); }

void Voice::setVcaLfoAmount(double amount)
{
  mVcaLfoAmount = std::clamp(amount, 0.0, 1.0);
  // Stores log(1 - amount) once, so endSample can take the tremolo gain as exp of a scaled log;
  // 1e-7 keeps the log finite at full depth. At amount 0 the log is 0, and endSample then skips
  // the tremolo.
  mVcaLfoLog = std::log(std::max(1e-7, 1.0 - mVcaLfoAmount));
}

void Voice::setVcfKeyFollow(double amount) { mVcfKeyFollow = std::clamp(amount, 0.0, 1.0); }

void Voice::setVco1Wave(OscWaveform w)
{
  mVco1Wave = w;
  mVco1.waveform = w;
}

void Voice::setVco2Wave(OscWaveform w)
{
  mVco2Wave = w;
  mVco2.waveform = w;
}

// Starts a note: refreshes pending rate-dependent values, sets pitch and glide target, retriggers
// all four envelopes with the shifted note and velocity, and restarts the LFO fade. Only a voice
// that was inactive clears its filters, smoothers and contour memory. An active voice instead arms
// the retrigger flags that vcfContour and vcaContour read on the next attack.
void Voice::noteOn(int note, double velocity, bool legato)
{
  if (mGlideTime != mGlideCoefficientTime || mHpfCutoffRequest != mHpfCutoffApplied)
    refreshRateDependent();
  const double v = std::clamp(velocity, 0.0, 1.0);
  mNote = note;
  mGlideTarget = note;
  mVelocity = v;
  // The first note after construction, or a coefficient of 1, jumps the glide; later notes glide
  // from the current pitch.
  if (!mGlideStarted || mGlideCoefficient >= 1.0)
    mGlideCurrent = note;
  mGlideStarted = 1;
  updatePitch();
  const int envNote = note + 12 * mOctaveShift;
  for (Envelope* e : {&mEnv1, &mEnv1Filter, &mEnv2, &mEnv2Filter}) {
    e->note = envNote;
    e->velocity = v;
    e->noteOn(legato);
  }
  mLfoFade.noteOn();
  const bool wasActive = mActive != 0;
  if (!wasActive) {
    mHpf.reset();
    mVcf.reset();
    mCutoff.jump();
    mResonance.jump();
    mVcaLevel.jump();
    // Key follow starts at its target, so the smoother does not sweep the cutoff at note start;
    // mGlideCurrent - mGlideTarget is the glide still to go, in semitones.
    const double kf =
        mVcfKeyFollow > 0.0
            ? ((note + 12.0 * mOctaveShift - 60.0) / 12.0 + (mGlideCurrent - mGlideTarget) / 12.0) * mVcfKeyFollow
            : 0.0;
    mKeyFollow.current = mKeyFollow.target = kf;
    mVcfLastShaped = 0.0;
    mVcfLastCode = 0;
    mVcfReleaseScale = 1.0;
    mVcfDecayOffset = 0.0;
    mVcfFloorOn = 0;
    mVcaResume = 0;
    mGain = 0.0;
    if (mStartOffsetEnabled) {
      // The start phase applies only to a voice starting from silence, never on a retrigger.
      mVco1.setPhase(mStartPhase);
      mVco2.setPhase(mStartPhase);
    }
  }
  mVcfRetrigger = wasActive ? 1 : 0;
  mVcaRetrigger = wasActive ? 1 : 0;
  mActive = 1;
}

void Voice::noteOff()
{
  mEnv1.noteOff();
  mEnv1Filter.noteOff();
  mEnv2.noteOff();
  mEnv2Filter.noteOff();
}

// Maps the filter envelope value v through per-stage tables (code 1 attack, 2 decay, 3 release, 0
// otherwise), keeping the output continuous at stage changes. After a retrigger, the attack does
// not fall below the last output. Decay starts with an offset that closes the gap and then fades.
// A release entered straight from the attack is scaled to start at the last output. If neither v
// nor the stage changed, the last value is returned.
double Voice::vcfContour(const Envelope& source, double v)
{
  const int code = source.isAttack() ? 1 : source.isDecay() ? 2 : source.isRelease() ? 3 : 0;
  const int previous = mVcfLastCode;
  switch (code) {
  case 1:
    mVcfDecayOffset = 0.0;
    if (previous != 1 && mVcfRetrigger) {
      mVcfFloorOn = 1;
      mVcfFloor = mVcfLastShaped;
      mVcfRetrigger = 0;
    }
    break;
  case 2:
    if (previous == 1)
      mVcfDecayOffset = mVcfLastShaped - vcfLevelCurve(v, mVcfLevelSegment);
    mVcfFloorOn = 0;
    break;
  case 3:
    if (previous != 3) {
      const double c = vcfLevelCurve(v, mVcfLevelSegment);
      mVcfReleaseScale = (previous == 1 && c > 1e-9) ? mVcfLastShaped / c : 1.0;
    }
    mVcfDecayOffset = 0.0;
    mVcfFloorOn = 0;
    break;
  default:
    mVcfDecayOffset = 0.0;
    mVcfFloorOn = 0;
    break;
  }
  double value = mVcfLastShaped;
  if (v != mVcfLastInput || code != previous) {
    switch (code) {
    case 1: {
      const double t = std::clamp(v, 0.0, 1.0);
      mVcfAttackSegment = FirstPointReachingFrom(kVcfEnvAttackPoints, t, mVcfAttackSegment);
      value = InterpolateSegment(kVcfEnvAttackPoints, mVcfAttackSegment, t);
      if (mVcfFloorOn)
        value = std::max(value, mVcfFloor);
      break;
    }
    case 2:
      value = vcfLevelCurve(v, mVcfLevelSegment) + mVcfDecayOffset;
      mVcfDecayOffset *= mVcfDecayOffsetFactor;
      // Tiny offsets snap to 0, so the decay offset ends instead of shrinking forever.
      if (std::fabs(mVcfDecayOffset) < 1e-6)
        mVcfDecayOffset = 0.0;
      break;
    case 3:
      value = vcfLevelCurve(v, mVcfLevelSegment) * mVcfReleaseScale;
      break;
    default:
      value = vcfLevelCurve(v, mVcfLevelSegment);
      break;
    }
  }
  mVcfLastInput = v;
  mVcfLastShaped = value;
  mVcfLastCode = code;
  return value;
}

double Voice::vcaContour(double e2)
{
  const double peak = mEnv2.peak();
  // ENV2 relative to its peak, so the amplifier tables see 0..1; a zero peak gives 0.
  const double n = peak > 1e-9 ? e2 / peak : 0.0;
  const bool attack = mEnv2.isAttack();
  if (!mEnv2.isRelease())
    mVcaReleaseCaptured = 0;
  double j = n;
  if (attack) {
    // On the first attack sample after retriggering a sounding voice, with ENV2 below 1, the
    // attack resumes from the last output. h rescales n from its start value to 1, and the table
    // result is mapped onto mVcaResumeBase..1, so the level does not drop back. Example: base 0.4
    // gives 0.4 + 0.6 · table(h).
    if (mVcaRetrigger && !mVcaPreviousAttack) {
      mVcaResume = n < 1.0 ? 1 : 0;
      mVcaResumeStart = n;
      mVcaResumeBase = mVcaLastJ;
      mVcaRetrigger = 0;
    }
    if (mVcaResume) {
      const double span = 1.0 - mVcaResumeStart;
      const double h = span <= 1e-6 ? 1.0 : std::clamp((n - mVcaResumeStart) / span, 0.0, 1.0);
      j = InterpolatePointsFrom(kVcaAttackPoints, h, evenTwentiethsIndex(h)) * (1.0 - mVcaResumeBase) + mVcaResumeBase;
    } else {
      j = InterpolatePointsFrom(kVcaAttackPoints, n, evenTwentiethsIndex(n));
    }
  } else {
    mVcaResume = 0;
    if (mEnv2.isDecay()) {
      const double s = mEnv2.sustain();
      const double d = 1.0 - s;
      // Only the part above sustain goes through decayShape and is mapped back to sustain..1; a
      // sustain of 1 leaves n as it is.
      j = d > 1e-6 ? Envelope::decayShape(std::clamp((n - s) / d, 0.0, 1.0)) * d + s : n;
    } else if (mEnv2.isRelease()) {
      // Once per release, captures the last contour output and the absolute level ENV2 released
      // from. The release table, read at e2 over that level, then scales the captured output.
      if (!mVcaReleaseCaptured) {
        mVcaReleaseBase = mVcaLastJ;
        mVcaReleaseLevel = peak * mEnv2.releaseStartLevel();
        mVcaReleaseCaptured = 1;
      }
      if (mVcaReleaseLevel > 1e-6) {
        const double r = std::clamp(e2 / mVcaReleaseLevel, 0.0, 1.0);
        j = InterpolatePointsFrom(kVcaReleasePoints, r, fineThenCoarseIndex(r)) * mVcaReleaseBase;
      } else {
        j = 0.0;
      }
    }
  }
  mVcaPreviousAttack = attack ? 1 : 0;
  mVcaLastJ = j;
  return j;
}

double Voice::renderSample(double noise, double lfo, double lfo2)
{
  double x = 0.0;
  if (!beginSample(noise, lfo, lfo2, x))
    return 0.0;
  mVcf.processStages(x);
  return endSample(x, lfo);
}

// First half of a sample, up to the ladder; the caller must run mVcf.processStages on filterInput
// before endSample, as renderSample does. An inactive voice clears VCO2's history and returns
// false without moving any envelope.
bool Voice::beginSample(double noise, double lfo, double lfo2, double& filterInput)
{
  if (!mActive) {
    std::fill(std::begin(mVco2History), std::end(mVco2History), 0.0);
    return false;
  }
  if (mGlideTime != mGlideCoefficientTime || mHpfCutoffRequest != mHpfCutoffApplied)
    refreshRateDependent();

  // 1-3: envelopes, linearized ENV1, faded LFO.
  // Outputs nobody reads are not computed (the envelopes still move on): ENV1 feeds only the PWM
  // source and the two ENV1 amounts, and the filter reads one of its two envelope copies.
  const bool env1Read = mPwmSource == 0 || mVcoModEnv1 != 0.0 || mCrossModEnv1 != 0.0;
  double e1 = 0.0;
  if (env1Read)
    e1 = mEnv1.tick();
  else
    mEnv1.skipTick();
  double f1 = 0.0, f2 = 0.0;
  if (mVcfEnvSelect)
    mEnv1Filter.skipTick();
  else
    f1 = mEnv1Filter.tick();
  mEnv2Output = mEnv2.tick();
  if (mVcfEnvSelect)
    f2 = mEnv2Filter.tick();
  else
    mEnv2Filter.skipTick();
  // The linearized ENV1 only scales these two amounts; with both at 0 its products are zeros that
  // reach the pitch only through sums and exp2, so its table inverse is skipped (and e1 may be 0).
  const double m = (mVcoModEnv1 != 0.0 || mCrossModEnv1 != 0.0)
                       ? mCacheEnv1Position.get(std::clamp(e1, 0.0, 1.0),
                                                [](double v) { return UnitTableInverse(kEnvSustainPoints, v, 0.0); })
                       : 0.0;
  const double lf = mLfoFade.tick() * lfo;

  // 4: glide on note numbers.
  mGlideCurrent += (mGlideTarget - mGlideCurrent) * mGlideCoefficient;
  if (std::fabs(mGlideTarget - mGlideCurrent) <= 1e-9)
    mGlideCurrent = mGlideTarget;
  // Remaining glide in octaves, negative while gliding up; it shifts both oscillators and the
  // filter key follow.
  const double g = (mGlideCurrent - mGlideTarget) / 12.0;

  // 5: drift every 64 samples.
  if (--mDriftCountdown <= 0) {
    mDriftCountdown = 64;
    const double step = kTwoPi * 64.0 / mSampleRate;
    const double speeds[3] = {0.08, 0.17, 0.31};
    for (int i = 0; i < 3; ++i) {
      mDriftPhase[i] += step * speeds[i];
      if (mDriftPhase[i] >= kTwoPi)
        mDriftPhase[i] -= kTwoPi;
    }
    const double s1 = std::sin(mDriftPhase[0]);
    const double s2 = std::sin(mDriftPhase[1]);
    const double s3 = std::sin(mDriftPhase[2]);
    const double fast = 0.2 * (0.5 * s1 - 0.3 * s2 - 0.2 * s3) / 1200.0;
    const double common = (s1 + 0.7 * s2 + 0.5 * s3) / 2.2 * mStackDrift / 1200.0;
    mVco1Drift = common + fast;
    mVco2Drift = common - fast;
  }

  // 6-7: pitch modulation in octaves.
  const double vm = lf * mVcoModLfo + m * mVcoModEnv1;
  // In aftertouch mode 0, full pressure and sensitivity give a vibrato of up to 2 semitones from
  // the second LFO.
  const double at = mAftertouchMode == 0 ? mPressure * mAftertouchSens * 2.0 * lfo2 : 0.0;
  const double oct1 =
      (modSign(mVco1Mod) * vm + at) / 12.0 + mBend * bendFactor(mVco1Bend, mBendRange) / 12.0 + g + mVco1Drift;
  const double oct2 =
      (modSign(mVco2Mod) * vm + at) / 12.0 + mBend * bendFactor(mVco2Bend, mBendRange) / 12.0 + g + mVco2Drift;

  // 8: pulse width.
  double pwmSource = 0.0;
  if (mPwmSource == 0)
    pwmSource = e1;
  else if (mPwmSource == 1)
    pwmSource = lfo;
  else
    pwmSource = std::clamp((mNote - 60) / 24.0, -1.0, 1.0);
  // Example: amount 1, source 1, not inverted and base 0.2 give width 0.62.
  const double width =
      std::clamp((mPwmInverted ? -1.0 : 1.0) * mPwmAmount * pwmSource * 0.42 + mPulseWidthBase, 0.0, 1.0);
  mVco1.setPulseWidth(width);
  mVco2.setPulseWidth(width);

  // 9-10: frequencies with exponential cross-mod from VCO2's recent output.
  mVco2.setFrequency(mVco2Base * mCacheVco2Exp.get(oct2, [](double o) { return std::exp2(o); }));
  const double depth = mCacheCrossModDepth.get(std::clamp(m * mCrossModEnv1 + mCrossMod, 0.0, 1.0) * 100.0,
                                               [](double x) { return InterpolatePoints(kXModDepthPoints, x); });
  // Cross-mod averages VCO2's last mCrossModSpan outputs, all from earlier samples, since this
  // sample's output is stored only after VCO1 is tuned. Negative offsets are scaled by 0.65.
  double history = mVco2History[0];
  for (int j = 1; j < mCrossModSpan; ++j)
    history += mVco2History[j];
  double xo = history * (1.0 / mCrossModSpan) * (mCrossModInverted ? -1.0 : 1.0) * depth;
  if (xo < 0.0)
    xo *= 0.65;
  mVco1.setFrequency(
      std::min(mVco1Base * mCacheVco1Exp.get(xo + oct1, [](double o) { return std::exp2(o); }), mVco1Ceiling));

  // 11-12: oscillators and hard sync.
  const double o1 = mVco1.tick();
  const double o2 = mVco2.tickExternalNoise(noise);
  // Mode 1 lets VCO1's wrap reset VCO2 at the sub-sample position; mode 2 does the reverse.
  if (mSyncMode == 1 && mVco1.wrapped())
    mVco2.hardSync(syncFraction(mVco1));
  else if (mSyncMode == 2 && mVco2.wrapped())
    mVco1.hardSync(syncFraction(mVco2));

  // 13-15: saturation, levels, mix, high-pass.
  const double t1 = fastTanh(o1) * kInverseTanh1 * vco1WaveLevel(mVco1.waveform);
  double t2 = fastTanh(o2) * kInverseTanh1 * vco2WaveLevel(mVco2.waveform);
  for (int j = mCrossModSpan - 1; j > 0; --j)
    mVco2History[j] = mVco2History[j - 1];
  mVco2History[0] = t2;
  // The high shelf acts only at VCO2 range 6, after the history write, so cross-mod sees the
  // unshelved signal.
  if (mVco2Range >= 6)
    t2 = mHiShelf.process(t2);
  const double mix = t2 * mVco2Level + t1 * mVco1Level;
  const double x = mHpf.process(mix) * 0.5;

  // 16-20: filter envelope, key follow, LFO and aftertouch on the cutoff.
  const Envelope& source = mVcfEnvSelect ? mEnv2Filter : mEnv1Filter;
  const double u = vcfContour(source, mVcfEnvSelect ? f2 : f1);
  mKeyFollow.target = mVcfKeyFollow > 0.0 ? ((mNote + 12.0 * mOctaveShift - 60.0) / 12.0 + g) * mVcfKeyFollow : 0.0;
  const double kf = mKeyFollow.step();
  double fc = std::max(1.0, mCutoff.step());
  const double r = mResonance.step();
  // A positive envelope is added in percent of cutoff travel. The smoothed cutoff is converted to
  // percent, moved and converted back. Example: 40 percent with amount 50 and u 0.5 gives 65
  // percent.
  if (mVcfEnvAmount > 0.0 && u > 0.0) {
    const double p = mCacheCutoffPercent.get(fc, [](double hz) { return VcfCutoffInverse(hz) * 100.0; });
    const double q = std::clamp((mVcfEnvInverted ? -1.0 : 1.0) * mVcfEnvAmount * u + p, 0.0, 100.0);
    fc = mCacheCutoffFromPercent.get(q, [](double percent) { return VcfCutoffCurve(percent / 100.0, 5.0, 30000.0); });
  }
  double e = lf * mVcfLfoAmount + kf;
  if (mAftertouchMode == 1)
    e += mCacheAtFilter.get(std::clamp(mPressure * mAftertouchSens, 0.0, 1.0) * 100.0,
                            [](double x) { return InterpolatePoints(kAtFilterPoints, x); });
  fc *= mCacheCutoffExp.get(e, [](double x) { return std::exp2(x); });
  // A non-inverted envelope floors the cutoff: 5 Hz in attack, 15 Hz in other stages with output,
  // 1 Hz in decay, in release or at no output.
  if (mVcfEnvAmount > 0.0 && !mVcfEnvInverted) {
    if (source.isDecay() || source.isRelease() || u <= 0.0)
      fc = std::max(fc, 1.0);
    else if (source.isAttack())
      fc = std::max(fc, 5.0);
    else
      fc = std::max(fc, 15.0);
  }

  // 21: ladder (its stage update runs between the two halves).
  mLastFilterCutoff = std::max(1.0, fc);
  mVcf.setCutoffAndResonance(mLastFilterCutoff, r);
  filterInput = x;
  return true;
}

double Voice::endSample(double filterInput, double lfo)
{
  const double y = mVcf.finish(filterInput);

  // 22-24: tremolo, amplifier contour, gain.
  const double w =
      mVcaLfoLog == 0.0 ? 1.0 : mCacheTremolo.get((1.0 - lfo) * 0.5 * mVcaLfoLog, [](double x) { return std::exp(x); });
  const double j = vcaContour(mEnv2Output);
  mGain += (mVcaLevel.step() * j * mEnv2.peak() * w - mGain) * mGainCoefficient;
  const double out = y * mGain;
  // Once ENV2 is idle the voice goes inactive, and the next beginSample returns false.
  if (mEnv2.stage() == EnvelopeStage::Idle)
    mActive = 0;
  return out;
}

} // namespace cv9::dsp
