// The audio path: reset for a sample rate, the oversampled render of both tones with their
// balance mix and decimation, and the output stage (performance volume, rack, duck, gain, DC
// blocker) with the peak meters. Nothing here allocates, locks or logs inside a block.
#include "core/plugin/Corvel9Core.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define CV9_HAS_MXCSR 1
#endif

#include "io/Logger.h"
#include "params/ParamIndex.h"

namespace cv9 {

namespace {

// 2 pi x 18 Hz: the DC blocker's corner.
constexpr double kDcCornerRadians = 113.09733552923255;

// Flush-to-zero and denormals-are-zero for one block; the previous mode comes back at its end.
class ScopedDenormalMode {
public:
  ScopedDenormalMode()
  {
#ifdef CV9_HAS_MXCSR
    mSaved = _mm_getcsr();
    _mm_setcsr(mSaved | 0x8040u);
#endif
  }
  ~ScopedDenormalMode()
  {
#ifdef CV9_HAS_MXCSR
    _mm_setcsr(mSaved);
#endif
  }
  ScopedDenormalMode(const ScopedDenormalMode&) = delete;
  ScopedDenormalMode& operator=(const ScopedDenormalMode&) = delete;

private:
  unsigned mSaved = 0;
};

void RaiseAtomically(std::atomic<float>& peak, float value)
{
  float current = peak.load(std::memory_order_relaxed);
  while (value > current && !peak.compare_exchange_weak(current, value, std::memory_order_relaxed)) {}
}

} // namespace

void Corvel9Core::OnReset()
{
  const double sr = mPlug.GetSampleRate();
  Logger::Instance().Log("OnReset: sampleRate=%.1f", sr);

  mPeakL.store(0.f, std::memory_order_relaxed);
  mPeakR.store(0.f, std::memory_order_relaxed);
  mMidiQueue.Clear();

  const int factor = OversamplingFactor(Plain(kParamOversampling));
  mRequestedOversampling.store(factor, std::memory_order_relaxed);
  mOversampling = factor;
  ApplyOversampling();

  const std::int32_t voices = dsp::polyphonyFromChoice(Plain(kParamPolyphony));
  mUpperEngine.setPolyphony(voices);
  mLowerEngine.setPolyphony(voices);

  mDcX1L = mDcY1L = mDcX1R = mDcY1R = 0.0;
  // A rate not above 0 counts as 48000 here too: dividing by it would give NaN or a blocker that
  // diverges.
  mDcCoeff = 1.0 - kDcCornerRadians / EffectiveSampleRate();

  mRack.setMakesInline(mPlug.GetRenderingOffline());
  mRack.prepare(sr);
  mRack.resetAllEffects();
  if (!mEffectMemory.Start())
    Logger::Instance().Log("OnReset: the effect-memory thread could not start; effects are made on the idle tick");
  for (int s = 0; s < kNumFxSlots; ++s) {
    mRack.setBypass(s, std::trunc(Plain(FxBypassParam(s))) != 0.0);
    // The reset forgets what the effects derived from their values (delay tone, chorus delays):
    // give each slot its current values again.
    double values[dsp::FxSlot::kValueCount];
    for (int v = 0; v < dsp::FxSlot::kValueCount; ++v)
      values[v] = Plain(FxValueParam(s, v));
    mRack.setSlotParams(s, values);
  }

  for (auto& word : mPendingEngineParams)
    word.store(0, std::memory_order_relaxed);
  for (int i = 0; i < kNumSoundParams; ++i)
    ApplyParamToEngines(i);

  const double coefficient = sr > 0.0 ? 1.0 - std::exp(-1.0 / (sr * 10.0 * 0.001)) : 1.0;
  mOutputGain.coefficient = coefficient;
  mPerfVolumeSmoother.coefficient = coefficient;
  mBalanceSmoother.coefficient = coefficient;
  mBalanceSmoother.Snap(mBalance.load(std::memory_order_relaxed));
  mOutputGain.Snap(mMasterGain.load(std::memory_order_relaxed) * mPatchGain.load(std::memory_order_relaxed));
  mPerfVolumeSmoother.Snap(mPerfVolumeGain);

  RebuildCcLookup(false);

  Logger::Instance().Log("OnReset: done (OS=%dx, poly=%d)", factor, static_cast<int>(voices));
}

void Corvel9Core::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  ScopedDenormalMode denormals;
  ApplyPendingEngineParams();
  // Oversampling and tempo changes take effect here, at the start of the block.
  const int requested = mRequestedOversampling.load(std::memory_order_relaxed);
  if (requested != mOversampling) {
    mOversampling = requested;
    ApplyOversampling();
  }
  const double tempo = mPlug.GetTempo();
  mRack.setTempo(tempo);
  mUpperEngine.setTempo(tempo);
  mLowerEngine.setTempo(tempo);
  if (mBuild.fxEdition)
    TakeEffectInput(inputs, outputs, nFrames);
  else
    RenderTones(outputs, nFrames);
  mMidiQueue.Flush(nFrames);
  ProcessOutputStage(outputs[0], outputs[1], nFrames);
}

void Corvel9Core::SelectArpeggiator(int nFrames)
{
  dsp::Arpeggiator* arp = mRack.findArpeggiator();
  if (arp == mLastArp) {
    if (arp && arp->resetCount() != mLastArpResetCount) {
      ReleaseArpNotes();
      mLastArpResetCount = arp->resetCount();
    }
  } else {
    ReleaseArpNotes();
    if (arp) {
      mUpperEngine.allNotesOff();
      mLowerEngine.allNotesOff();
      arp->reset();
    }
    mLastArp = arp;
    mLastArpResetCount = arp ? arp->resetCount() : 0;
  }

  mArpEventCount = 0;
  if (arp) {
    const iplug::ITimeInfo time = mPlug.GetTimeInfo();
    mArpEventCount =
        std::clamp(arp->renderBlock(nFrames, mArpEvents.data(), kMaxArpEvents, time.mPPQPos, time.mTransportIsRunning),
                   0, kMaxArpEvents);
  }
  mArpCursor = 0;
  mBlockKeyMode = mKeyMode.load(std::memory_order_relaxed);
  mBlockSplitPoint = mSplitPoint.load(std::memory_order_relaxed);
}

void Corvel9Core::RenderTones(iplug::sample** outputs, int nFrames)
{
  SelectArpeggiator(nFrames);

  double balance = mBalanceSmoother.current;
  auto [gainUpper, gainLower] = BalanceGains(balance);
  const bool separate = mStereoMode.load(std::memory_order_relaxed) != 0;
  const bool noise = mUpperEngine.sharedNoiseNeeded() || mLowerEngine.sharedNoiseNeeded();
  const int factor = mOversampling;

  double left[4];
  double right[4];
  // The engines render in runs of frames between note events (at most kRunFrames at a time).
  constexpr int kRunFrames = 64;
  double noiseRun[kRunFrames * 4];
  double upperRun[kRunFrames * 4];
  double lowerRun[kRunFrames * 4];
  for (int i = 0; i < nFrames;) {
    DrainMidiEvents(i);
    DispatchArpEvents(i);
    int end = std::min(nFrames, i + kRunFrames);
    if (!mMidiQueue.Empty())
      end = std::min(end, std::max(i + 1, mMidiQueue.Peek().mOffset));
    if (mArpCursor < mArpEventCount)
      end = std::min(end, std::max(i + 1, mArpEvents[static_cast<std::size_t>(mArpCursor)].offset));
    const int samples = (end - i) * factor;
    for (int k = 0; k < samples; ++k)
      noiseRun[k] = noise ? mNoiseOsc.tick() : 0.0;
    dsp::ToneEngine::renderTones(mUpperEngine, mLowerEngine, noiseRun, upperRun, lowerRun, samples);

    for (int k = 0; i < end; ++i) {
      const double b = mBalanceSmoother.Next();
      if (b != balance) {
        balance = b;
        std::tie(gainUpper, gainLower) = BalanceGains(b);
      }
      for (int j = 0; j < factor; ++j, ++k) {
        const double u = upperRun[k];
        const double l = lowerRun[k];
        if (separate) {
          left[j] = u;
          right[j] = l;
        } else
          left[j] = right[j] = u * gainUpper + l * gainLower;
      }

      outputs[0][i] = mDecimatorL.process(left, factor);
      outputs[1][i] = mDecimatorR.process(right, factor);
    }
  }
}

void Corvel9Core::TakeEffectInput(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  // The engines are not rendered here; notes only keep their voice state current.
  DrainMidiEvents(nFrames - 1);
  const iplug::sample* inL = inputs ? inputs[0] : nullptr;
  const iplug::sample* inR = inputs && inputs[1] ? inputs[1] : inL;
  // Frame by frame, so that inputs and outputs may be the same buffers. A sample that is not a
  // number (or infinite) counts as silence: in a feedback path or filter state it would never
  // leave again, and every later block would be lost with it.
  const auto finiteOrSilence = [](double x) { return std::isfinite(x) ? x : 0.0; };
  for (int i = 0; i < nFrames; ++i) {
    const double left = inL ? finiteOrSilence(inL[i]) : 0.0;
    const double right = inR ? finiteOrSilence(inR[i]) : 0.0;
    outputs[0][i] = left;
    outputs[1][i] = right;
  }
}

void Corvel9Core::ProcessOutputStage(double* left, double* right, int nFrames)
{
  for (int i = 0; i < nFrames; ++i) {
    const double v = mPerfVolumeSmoother.Next();
    left[i] *= v;
    right[i] *= v;
  }

  // Slot changes posted since the last block are taken in the rack's first step (each slot fades
  // its own switches), and a duck posted with a patch starts here too.
  TakeOutputDuckRequest();
  mRack.processBlock(left, right, nFrames);

  float peakL = 0.f;
  float peakR = 0.f;
  for (int i = 0; i < nFrames; ++i) {
    const double e = DuckFactor();
    const double g = mOutputGain.Next();
    const double xl = left[i] * (g * e);
    const double xr = right[i] * (g * e);

    const double yl = xl - mDcX1L + mDcCoeff * mDcY1L;
    mDcX1L = xl;
    mDcY1L = yl;
    const double yr = xr - mDcX1R + mDcCoeff * mDcY1R;
    mDcX1R = xr;
    mDcY1R = yr;
    left[i] = yl;
    right[i] = yr;
    peakL = std::max(peakL, static_cast<float>(std::fabs(yl)));
    peakR = std::max(peakR, static_cast<float>(std::fabs(yr)));
  }
  RaisePeaks(peakL, peakR);
}

void Corvel9Core::RaisePeaks(float peakL, float peakR)
{
  RaiseAtomically(mPeakL, peakL);
  RaiseAtomically(mPeakR, peakR);
}

void Corvel9Core::TakeOutputDuckRequest()
{
  const int requested = mOutputDuckRequest.exchange(0, std::memory_order_acquire);
  if (requested > mOutputDuckRemaining) {
    mOutputDuckLength = requested;
    mOutputDuckRemaining = requested;
  }
}

double Corvel9Core::DuckFactor()
{
  if (mOutputDuckRemaining <= 0)
    return 1.0;
  const int length = mOutputDuckLength;
  const int q = std::max(length / 4, 1);
  const int elapsed = length - mOutputDuckRemaining;
  double e = 0.0;
  if (elapsed < q)
    e = 1.0 - static_cast<double>(elapsed) / q;
  else if (elapsed >= length - q)
    e = 1.0 - static_cast<double>(mOutputDuckRemaining) / q;
  --mOutputDuckRemaining;
  // The duck only ever lowers the output.
  return std::clamp(e, 0.0, 1.0);
}

} // namespace cv9
