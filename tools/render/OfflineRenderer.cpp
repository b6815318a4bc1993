// Offline rendering of the two tone engines.
#include "tools/render/OfflineRenderer.h"

#include "params/ParamDescriptor.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace cv9::render {

namespace {

// Frames per denormal-mode block in renderEngines.
constexpr int kBlockFrames = 64;

// Flush-to-zero and denormals-are-zero for the scope, as the plug-in's block does.
class DenormalGuard {
public:
  // Without SSE the constructor and destructor do nothing.
  DenormalGuard()
  {
#if defined(__SSE__)
    mSaved = _mm_getcsr();
    _mm_setcsr(mSaved | 0x8040u);
#endif
  }
  ~DenormalGuard()
  {
#if defined(__SSE__)
    _mm_setcsr(mSaved);
#endif
  }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
  unsigned mSaved = 0;
};

// Scales so the louder side is at full gain: b = 0.25 gives upper 1/3 and lower 1; b = 0.5 gives 1
// and 1.
void balanceGains(double b, double& upper, double& lower)
{
  const double m = std::max(b, 1.0 - b);
  if (m > 1e-9) {
    upper = b / m;
    lower = (1.0 - b) / m;
  } else {
    upper = lower = 1.0;
  }
}

// Rounds the plain choice and maps 1 to 2x and 2 to 4x; any other value gives 1x.
int oversamplingFromPlain(double v)
{
  const int f = static_cast<int>(v + 0.5);
  return f == 1 ? 2 : f == 2 ? 4 : 1;
}

} // namespace

// Stepped: the default divided by the last step, so 3 steps with default 2 gives 1.0. Linear: the
// default's position in min..max. Both are clamped to 0..1, and a single step or empty range gives
// 0.
double defaultNormalized(int index)
{
  const ParamDescriptor& d = GetParamDescriptor(index);
  if (d.stepped)
    return d.stepCount > 1 ? std::clamp(d.defaultValue / (d.stepCount - 1), 0.0, 1.0) : 0.0;
  if (!d.curve)
    return d.max > d.min ? std::clamp((d.defaultValue - d.min) / (d.max - d.min), 0.0, 1.0) : 0.0;
  // Curves are monotonic: bisect for the smallest normalized value that reaches the default.
  const double at0 = ParamNormalizedToValue(index, 0.0);
  const double at1 = ParamNormalizedToValue(index, 1.0);
  const bool rising = at1 >= at0;
  double lo = 0.0, hi = 1.0;
  // Sixty halvings shrink the interval to about 2^-60, below double resolution near 1.
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double v = ParamNormalizedToValue(index, mid);
    if (rising ? v >= d.defaultValue : v <= d.defaultValue)
      hi = mid;
    else
      lo = mid;
  }
  const double vLo = ParamNormalizedToValue(index, lo);
  const double vHi = ParamNormalizedToValue(index, hi);
  // Returns whichever end of the final interval maps nearer the default.
  return std::fabs(vLo - d.defaultValue) <= std::fabs(vHi - d.defaultValue) ? lo : hi;
}

// The latest note end or control time plus a two-second tail; an empty performance gives 2 s.
double defaultRenderSeconds(const Performance& performance)
{
  double end = 0.0;
  for (const NoteEvent& n : performance.notes)
    end = std::max(end, n.time + n.duration);
  for (const ControlEvent& c : performance.controls)
    end = std::max(end, c.time);
  return end + 2.0;
}

// A non-positive host rate falls back to 48000.
OfflineRenderer::OfflineRenderer(double hostRate, int oversampling)
    : mHostRate(hostRate > 0.0 ? hostRate : 48000.0), mRequestedOversampling(oversampling),
      mUpper(std::make_unique<dsp::ToneEngine>()), mLower(std::make_unique<dsp::ToneEngine>())
{
  mLower->setLowerTone(true);
  // Every parameter starts at its default, so parameters never set render at their defaults.
  for (int i = 0; i < kRenderParamCount; ++i)
    mNormalized[static_cast<std::size_t>(i)] = defaultNormalized(i);
}

// Only stores the value; the engines see it when prepare() applies every parameter.
bool OfflineRenderer::setParameter(int index, double normalized, std::string& error)
{
  if (index < 0 || index >= kRenderParamCount) {
    error = "parameter index " + std::to_string(index) + " is outside 0..188";
    return false;
  }
  // Written as a negated range test so NaN is rejected too.
  if (!(normalized >= 0.0 && normalized <= 1.0)) {
    error = "normalized value for parameter " + std::to_string(index) + " must be within 0..1";
    return false;
  }
  mNormalized[static_cast<std::size_t>(index)] = normalized;
  return true;
}

void OfflineRenderer::prepare()
{
  // A requested factor of 1, 2 or 4 wins; anything else uses the oversampling parameter.
  mOversampling =
      mRequestedOversampling == 1 || mRequestedOversampling == 2 || mRequestedOversampling == 4
          ? mRequestedOversampling
          : oversamplingFromPlain(ParamNormalizedToValue(kParamOversampling, mNormalized[kParamOversampling]));
  // Engines and noise run at the oversampled rate, e.g. 48000 × 4 = 192000, while the DC filter
  // works at the host rate.
  const double rate = mHostRate * mOversampling;
  mUpper->prepare(rate);
  mLower->prepare(rate);
  mNoise.prepare(rate);
  mNoise.waveform = dsp::OscWaveform::Noise;
  mDecimatorL.reset();
  mDecimatorR.reset();
  // At 48000 Hz the coefficient is about 0.99764; the filter state is zeroed so each prepare
  // starts clean.
  mDcCoefficient = 1.0 - 113.09733552923255 / mHostRate;
  mDcX[0] = mDcX[1] = mDcY[0] = mDcY[1] = 0.0;
  // Polyphony is set on both engines before the parameters are applied.
  const std::int32_t voices =
      dsp::polyphonyFromChoice(ParamNormalizedToValue(kParamPolyphony, mNormalized[kParamPolyphony]));
  mUpper->setPolyphony(voices);
  mLower->setPolyphony(voices);
  // All parameters are applied in index order; a setParameter call after prepare() has no effect
  // until prepare() runs again.
  for (int i = 0; i < kRenderParamCount; ++i)
    applyParameter(i);
}

void OfflineRenderer::setTempo(double bpm)
{
  mUpper->setTempo(bpm);
  mLower->setTempo(bpm);
}

void OfflineRenderer::applyParameter(int i)
{
  const double n = mNormalized[static_cast<std::size_t>(i)];
  const double v = ParamNormalizedToValue(i, n);
  if (i == kParamTune) {
    mUpper->setMasterTune(v);
    mLower->setMasterTune(v);
  } else if (i == kParamDynamicsSens) {
    mUpper->setDynamicsSens(v);
    mLower->setDynamicsSens(v);
  } else if (i == kParamKeyMode) {
    mKeyMode = static_cast<int>(v);
  } else if (i == kParamSplitPoint) {
    mSplitPoint = static_cast<int>(v);
  } else if (i == kParamBalance) {
    mBalance = v;
  } else if (i == kParamMaster) {
    // The plain value is the exponent's input: -6 gives exp(-0.691), about 0.501.
    mMasterGain = std::exp(v * 0.1151292546497);
  } else if (i == kParamPatchVolume) {
    mPatchGain = std::exp(v * 0.1151292546497);
  } else if (i == kParamStereo) {
    mStereoMode = static_cast<int>(v);
  } else if (i >= kUpperPatchBase && i < kUpperPatchBase + kPatchBlockSize) {
    // The second argument is the index in the upper engine's numbering: lower parameters are
    // shifted by their block offset, or by 2 for the sync pairs, so one engine type handles both.
    mUpper->applyPatchParameter(i, i, n);
  } else if (i >= kUpperToneBase && i < kLowerToneBase) {
    mUpper->applyToneParameter(i, i, n);
  } else if (i >= kLowerToneBase && i < kLowerToneBase + kToneBlockSize) {
    mLower->applyToneParameter(i, i - kToneBlockSize, n);
  } else if (i >= kLowerPatchBase && i < kLowerPatchBase + kPatchBlockSize) {
    mLower->applyPatchParameter(i, i - (kLowerPatchBase - kUpperPatchBase), n);
  } else if (i == kParamUpperLfoSync || i == kParamUpperLfoSyncDiv) {
    mUpper->applyToneParameter(i, i, n);
  } else if (i == kParamLowerLfoSync || i == kParamLowerLfoSyncDiv) {
    mLower->applyToneParameter(i, i - 2, n);
  } else if (i == kParamLfo2Sync || i == kParamLfo2SyncDiv) {
    mUpper->applyPatchParameter(i, i, n);
  } else if (i == kParamLowerLfo2Sync || i == kParamLowerLfo2SyncDiv) {
    mLower->applyPatchParameter(i, i - 2, n);
  }
}

void OfflineRenderer::noteOn(const NoteEvent& note)
{
  // Mode 0 plays upper only; 1 sends channel 1 to upper and channel 2 to lower, dropping other
  // channels; 2 sends keys below the split point to lower; any other mode plays both.
  switch (mKeyMode) {
  case 0:
    mUpper->noteOn(note.note, note.velocity);
    break;
  case 1:
    if (note.channel == 0)
      mUpper->noteOn(note.note, note.velocity);
    else if (note.channel == 1)
      mLower->noteOn(note.note, note.velocity);
    break;
  case 2:
    if (note.note < mSplitPoint)
      mLower->noteOn(note.note, note.velocity);
    else
      mUpper->noteOn(note.note, note.velocity);
    break;
  default:
    mUpper->noteOn(note.note, note.velocity);
    mLower->noteOn(note.note, note.velocity);
    break;
  }
}

void OfflineRenderer::noteOff(int note)
{
  // Sent to both engines whatever the key mode.
  mUpper->noteOff(note);
  mLower->noteOff(note);
}

std::vector<float> OfflineRenderer::render(const Performance& performance, double seconds)
{
  std::vector<double> left, right;
  // Engines first, then gain and DC filtering into interleaved L, R floats.
  renderEngines(performance, seconds, left, right);
  return applyOutputStage(left, right);
}

std::vector<float> OfflineRenderer::applyOutputStage(const std::vector<double>& left, const std::vector<double>& right)
{
  const std::size_t frames = std::min(left.size(), right.size());
  std::vector<float> out(frames * 2);
  DenormalGuard guard;
  // Master and patch gains multiply.
  const double gain = mMasterGain * mPatchGain;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const double in[2] = {left[frame], right[frame]};
    for (int c = 0; c < 2; ++c) {
      const double x = gain * in[c];
      // One-pole DC blocker: y = x - previous x + c·previous y; its state carries across calls
      // until prepare().
      const double y = x - mDcX[c] + mDcCoefficient * mDcY[c];
      mDcX[c] = x;
      mDcY[c] = y;
      out[frame * 2 + static_cast<std::size_t>(c)] = static_cast<float>(y);
    }
  }
  return out;
}

void OfflineRenderer::renderEngines(const Performance& performance, double seconds, std::vector<double>& outLeft,
                                    std::vector<double>& outRight)
{
  struct Scheduled {
    long long frame;
    int order; // 0 ends an earlier note, 1 starts, 2 ends a note started in the same frame
    std::size_t sequence;
    const NoteEvent* note;
    const ControlEvent* control;
  };
  std::vector<Scheduled> schedule;
  std::size_t sequence = 0;
  for (const NoteEvent& n : performance.notes) {
    // Seconds become host frames by rounding: 0.5 s at 48000 Hz is frame 24000.
    const long long on = std::llround(n.time * mHostRate);
    const long long off = std::llround((n.time + n.duration) * mHostRate);
    schedule.push_back({on, 1, sequence++, &n, nullptr});
    // At one frame, offs of earlier notes (0) run before ons (1), so a key ending and restarting
    // there sounds again; a note whose off rounds onto its on frame gets 2, after its own on.
    schedule.push_back({off, off > on ? 0 : 2, sequence++, &n, nullptr});
  }
  for (const ControlEvent& c : performance.controls)
    schedule.push_back({std::llround(c.time * mHostRate), 1, sequence++, nullptr, &c});
  // sequence keeps input order among events with equal frame and order.
  std::sort(schedule.begin(), schedule.end(), [](const Scheduled& a, const Scheduled& b) {
    return std::tie(a.frame, a.order, a.sequence) < std::tie(b.frame, b.order, b.sequence);
  });

  // A negative length gives zero frames.
  const long long frames = std::max(0LL, std::llround(seconds * mHostRate));
  outLeft.assign(static_cast<std::size_t>(frames), 0.0);
  outRight.assign(static_cast<std::size_t>(frames), 0.0);
  double gU = 1.0, gL = 1.0;
  // Balance gains are fixed for the whole render from mBalance as prepare() left it.
  balanceGains(mBalance, gU, gL);
  std::size_t next = 0;
  // Room for four oversampled samples per frame, the largest factor prepare() picks.
  double left[4] = {};
  double right[4] = {};
  for (long long blockStart = 0; blockStart < frames; blockStart += kBlockFrames) {
    DenormalGuard guard;
    const bool separate = mStereoMode != 0;
    // Re-evaluated once per 64-frame block.
    const bool noise = mUpper->sharedNoiseNeeded() || mLower->sharedNoiseNeeded();
    const long long blockEnd = std::min(frames, blockStart + kBlockFrames);
    for (long long frame = blockStart; frame < blockEnd; ++frame) {
      // Every event up to and including this frame is dispatched before the frame is rendered;
      // events at or past the end never run.
      for (; next < schedule.size() && schedule[next].frame <= frame; ++next) {
        const Scheduled& s = schedule[next];
        if (s.control) {
          switch (s.control->kind) {
          case ControlKind::PitchBend:
            mUpper->setPitchBend(s.control->value);
            mLower->setPitchBend(s.control->value);
            break;
          case ControlKind::Pressure:
            mUpper->setPressure(s.control->value);
            mLower->setPressure(s.control->value);
            break;
          case ControlKind::SustainPedal:
            // The pedal reaches only engines whose hold mode is kHoldMidi.
            for (dsp::ToneEngine* e : {mUpper.get(), mLower.get()})
              if (e->holdMode() == dsp::kHoldMidi)
                e->setSustainPedal(s.control->value > 0.5);
            break;
          }
        } else if (s.order == 1) {
          noteOn(*s.note);
        } else {
          noteOff(s.note->note);
        }
      }
      for (int k = 0; k < mOversampling; ++k) {
        // One noise sample per subsample is shared by both engines, ticked only when either needs
        // it.
        const double n = noise ? mNoise.tick() : 0.0;
        const double u = mUpper->renderSample(n);
        const double l = mLower->renderSample(n);
        // Separate mode puts upper left and lower right without balance; otherwise the balanced
        // mix goes to both sides.
        if (separate) {
          left[k] = u;
          right[k] = l;
        } else {
          left[k] = right[k] = u * gU + l * gL;
        }
      }
      // The decimators reduce mOversampling samples to one host-rate sample.
      outLeft[static_cast<std::size_t>(frame)] = mDecimatorL.process(left, mOversampling);
      outRight[static_cast<std::size_t>(frame)] = mDecimatorR.process(right, mOversampling);
    }
  }
}

} // namespace cv9::render
