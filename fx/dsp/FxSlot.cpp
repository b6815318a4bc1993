// One slot of the effects rack: the selected type and its instance, the hand-over of instances
// made off the audio thread, posted changes and the fades and glides that carry them out without
// a step.
#include "fx/dsp/FxSlot.h"

#include "fx/dsp/EffectFactory.h"
#include "fx/dsp/FxMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace cv9::dsp {

namespace {

int entryOf(double value, int entries) { return fx::roundEnum((entries - 1) * fx::clamp01(value), 0, entries - 1); }

} // namespace

FxSlot::~FxSlot()
{
  delete mHeld;
  for (auto& boxed : mBoxed)
    delete boxed.load(std::memory_order_acquire);
  for (std::size_t r = mHandBackRead.load(std::memory_order_relaxed);
       r != mHandBackWrite.load(std::memory_order_acquire); ++r)
    delete mHandedBack[r % kHandBackSlots];
}

EffectBase* FxSlot::effectForType(int type)
{
  const auto t = static_cast<uint8_t>(type & 0xFF);
  if (holdsLines(t))
    return mHeld != nullptr && mHeldType.load(std::memory_order_relaxed) == t
               ? mHeld
               : mBoxed[t].load(std::memory_order_acquire);
  switch (t) {
  case kFxPhaser:
    return &mPhaser;
  case kFxEQ:
    return &mEQ;
  case kFxCompressor:
    return &mCompressor;
  case kFxDistortion:
    return &mDistortion;
  case kFxArpeggiator:
    return &mArpeggiator;
  default:
    return nullptr;
  }
}

EffectBase* FxSlot::instanceFor(uint8_t type)
{
  if (holdsLines(type) && mHeld != nullptr && mHeldType.load(std::memory_order_relaxed) == type)
    return mHeld;
  handBack(mHeld);
  mHeld = holdsLines(type) ? mBoxed[type].exchange(nullptr, std::memory_order_acq_rel) : nullptr;
  mHeldType.store(mHeld != nullptr ? type : 0, std::memory_order_release);
  return holdsLines(type) ? mHeld : effectForType(type);
}

void FxSlot::handBack(EffectBase* instance)
{
  if (instance == nullptr)
    return;
  const std::size_t w = mHandBackWrite.load(std::memory_order_relaxed);
  // Never full (see kHandBackSlots); were it full, the instance would stay allocated rather than
  // be freed here.
  if (w - mHandBackRead.load(std::memory_order_acquire) >= kHandBackSlots)
    return;
  mHandedBack[w % kHandBackSlots] = instance;
  mHandBackWrite.store(w + 1, std::memory_order_release);
}

void FxSlot::provide()
{
  for (std::size_t r = mHandBackRead.load(std::memory_order_relaxed);
       r != mHandBackWrite.load(std::memory_order_acquire); ++r) {
    delete mHandedBack[r % kHandBackSlots];
    mHandBackRead.store(r + 1, std::memory_order_release);
  }
  const uint8_t wanted = mType.load(std::memory_order_acquire);
  for (int t = 0; t < kFxTypeCount; ++t) {
    if (t != wanted)
      delete mBoxed[t].exchange(nullptr, std::memory_order_acq_rel);
  }
  if (!holdsLines(wanted) || mHeldType.load(std::memory_order_acquire) == wanted ||
      mBoxed[wanted].load(std::memory_order_acquire) != nullptr)
    return;
  try {
    std::unique_ptr<EffectBase> instance = makeEffect(wanted);
    instance->prepare(mProvideRate);
    mBoxed[wanted].store(instance.release(), std::memory_order_release);
  } catch (const std::bad_alloc&) {
    // The slot stays dry; the next provide tries again.
  }
}

bool FxSlot::wantsProvide() const
{
  if (mHandBackRead.load(std::memory_order_acquire) != mHandBackWrite.load(std::memory_order_relaxed))
    return true;
  const uint8_t wanted = mType.load(std::memory_order_acquire);
  return holdsLines(wanted) && mHeldType.load(std::memory_order_relaxed) != wanted &&
         mBoxed[wanted].load(std::memory_order_acquire) == nullptr;
}

void FxSlot::resetActive() { mPending.fetch_or(kResetBit, std::memory_order_acq_rel); }

void FxSlot::postType(uint8_t type)
{
  mType.store(type, std::memory_order_release);
  // Values posted before the switch were meant for the old instance; the new one keeps its own
  // settings until the slot's values are applied to it.
  mPending.fetch_and(~uint32_t{kValueBits}, std::memory_order_acq_rel);
  mPending.fetch_or(kTypeBit, std::memory_order_acq_rel);
}

void FxSlot::postValue(int index, double value)
{
  mValues[index].store(value, std::memory_order_relaxed);
  mKnownValues.fetch_or(1u << index, std::memory_order_relaxed);
  mPending.fetch_or(1u << index, std::memory_order_acq_rel);
}

void FxSlot::postBypassReset() { mPending.fetch_or(kBypassResetBit, std::memory_order_acq_rel); }

double FxSlot::framesFor(double seconds) const { return std::max(1.0, seconds * mSampleRate); }

bool FxSlot::heard() const { return mRunning && mActive != &mArpeggiator && mLevel > 0.0; }

void FxSlot::take()
{
  const uint32_t bits = mPending.exchange(0, std::memory_order_acq_rel);
  if (bits & kTypeBit)
    mDeferred &= ~uint32_t{kValueBits}; // values waiting for the old type
  mDeferred |= bits;
}

void FxSlot::settle(bool bypassed)
{
  take();
  if (!heard()) {
    carryOut(bypassed);
    return;
  }
  const bool switching = bypassed || (mDeferred & (kTypeBit | kResetBit | kBypassResetBit)) != 0;
  if (!switching) {
    for (uint32_t v = mDeferred & kValueBits; v != 0; v &= v - 1) {
      const int i = std::countr_zero(v);
      const double value = mValues[i].load(std::memory_order_relaxed);
      if (dips(i, value))
        continue;
      applyValue(i, value, mActive->valueChange(i).kind == ValueChange::kGlide);
      mDeferred &= ~(1u << i);
    }
    if ((mDeferred & kValueBits) == 0)
      return;
  }
  const double step = 1.0 / framesFor(switching ? kSwitchFadeSeconds : kDipFadeSeconds);
  mFadeStep = mFade == Fade::Out ? std::max(mFadeStep, step) : step;
  mFade = Fade::Out;
}

void FxSlot::carryOut(bool bypassed)
{
  const uint32_t bits = mDeferred;
  mDeferred = 0;
  const bool wasRunning = mRunning;
  if (bits & kTypeBit) {
    mActiveType = mType.load(std::memory_order_acquire);
    mActive = instanceFor(mActiveType);
    mAppliedKnown = 0;
    mGliding = 0;
    mStepLeft = 0;
    // The instance has not arrived: the whole change waits for it (the next settle looks again).
    mWaiting = mActive == nullptr && holdsLines(mActiveType);
    if (mWaiting)
      mDeferred = bits;
  }
  if (mActive != nullptr) {
    finishGlides();
    if (bits & (kResetBit | kBypassResetBit))
      mActive->reset();
    for (uint32_t v = bits & kValueBits; v != 0; v &= v - 1) {
      const int i = std::countr_zero(v);
      applyValue(i, mValues[i].load(std::memory_order_relaxed), false);
    }
    // A new instance hears the host tempo now, not a block later.
    if ((bits & kTypeBit) && mTempo > 0.0)
      mActive->setTempo(mTempo);
  }
  mRunning = mActive != nullptr && !bypassed;
  if (!mRunning) {
    mLevel = 0.0;
    mFade = Fade::None;
    return;
  }
  if (!wasRunning || (bits & (kTypeBit | kResetBit | kBypassResetBit)) != 0)
    startRunning(kSwitchFadeSeconds, true);
  else if (mFade == Fade::Out) // the bottom of a dip: the lines hold the signal, and keep taking it
    startRunning(kDipFadeSeconds, false);
}

void FxSlot::startRunning(double fadeSeconds, bool inputFades)
{
  mInputFades = inputFades;
  if (mActive == &mArpeggiator) { // shapes no sound: nothing to fade
    mLevel = 1.0;
    mFade = Fade::None;
    return;
  }
  // An instance that had to be made starts here only once it has arrived (carryOut waits for it).
  mLevel = 0.0;
  mFade = Fade::In;
  mFadeStep = 1.0 / framesFor(fadeSeconds);
}

bool FxSlot::dips(int index, double value) const
{
  const ValueChange change = mActive->valueChange(index);
  if (change.kind != ValueChange::kDip && change.kind != ValueChange::kChoice)
    return false;
  if ((mAppliedKnown & (1u << index)) == 0)
    return true;
  if (change.kind == ValueChange::kDip)
    return value != mApplied[index];
  return entryOf(value, change.choices) != entryOf(mApplied[index], change.choices);
}

void FxSlot::applyValue(int index, double value, bool glide)
{
  const uint32_t bit = 1u << index;
  if (glide && (mAppliedKnown & bit) && value != mApplied[index] && std::isfinite(value) &&
      std::isfinite(mApplied[index])) {
    mGlideTarget[index] = value;
    mGlideStep[index] = std::abs(value - mApplied[index]) / framesFor(kGlideSeconds);
    mGliding |= bit;
    return;
  }
  mActive->setParam(index, value);
  mApplied[index] = value;
  mAppliedKnown |= bit;
  mGliding &= ~bit;
}

void FxSlot::advanceGlides(int frames)
{
  for (uint32_t v = mGliding; v != 0; v &= v - 1) {
    const int i = std::countr_zero(v);
    const double target = mGlideTarget[i];
    const double step = mGlideStep[i] * frames;
    double& a = mApplied[i];
    a = target > a ? std::min(a + step, target) : std::max(a - step, target);
    mActive->glideParam(i, a, frames);
    if (a == target)
      mGliding &= ~(1u << i);
  }
}

void FxSlot::finishGlides()
{
  for (uint32_t v = mGliding; v != 0; v &= v - 1) {
    const int i = std::countr_zero(v);
    mApplied[i] = mGlideTarget[i];
    mActive->setParam(i, mApplied[i]);
  }
  mGliding = 0;
  mStepLeft = 0;
}

void FxSlot::process(double* left, double* right, int frames, bool bypassed)
{
  settle(bypassed);
  for (int done = 0; done < frames && mRunning;) {
    if (mFade != Fade::None) {
      done += processFading(left + done, right + done, frames - done, bypassed);
      continue;
    }
    // A glide moves in steps of a few frames, which the effect smooths where they would be
    // heard: its settings are worked out once a step, and effects that work runs of frames
    // keep doing so.
    const int n = glideStep(frames - done);
    mActive->processBlock(left + done, right + done, n);
    done += n;
  }
}

int FxSlot::glideStep(int frames)
{
  if (mStepLeft == 0) {
    if (mGliding == 0)
      return frames;
    advanceGlides(kGlideStepFrames);
    mStepLeft = kGlideStepFrames;
  }
  // Steps count from their start, not from the block's: the output does not depend on how a
  // host cuts its blocks.
  const int n = std::min(mStepLeft, frames);
  mStepLeft -= n;
  return n;
}

int FxSlot::processFading(double* left, double* right, int frames, bool bypassed)
{
  for (int i = 0; i < frames; ++i) {
    if (!mRunning || mFade == Fade::None)
      return i;
    glideStep(1);
    const double dryL = left[i], dryR = right[i];
    if (mFade == Fade::In && mInputFades) {
      // The effect hears its input fade in too: lines that start empty then take a smooth onset,
      // not one that steps where it reaches a tap after the fade has ended.
      left[i] *= mLevel;
      right[i] *= mLevel;
    }
    mActive->processBlock(left + i, right + i, 1);
    left[i] = dryL + mLevel * (left[i] - dryL);
    right[i] = dryR + mLevel * (right[i] - dryR);
    // Half a step of slack: the sum of the steps rounds either way of the end.
    if (mFade == Fade::In) {
      mLevel += mFadeStep;
      if (mLevel >= 1.0 - 0.5 * mFadeStep) {
        mLevel = 1.0;
        mFade = Fade::None;
      }
    } else {
      mLevel -= mFadeStep;
      if (mLevel <= 0.5 * mFadeStep) {
        mLevel = 0.0;
        carryOut(bypassed);
      }
    }
  }
  return frames;
}

void FxSlot::prepareAll(double sampleRate, bool bypassed)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  mProvideRate = sampleRate;
  take();
  mDeferred |= kTypeBit; // the active instance follows the stored type
  for (auto& boxed : mBoxed) {
    if (EffectBase* e = boxed.load(std::memory_order_acquire))
      e->prepare(sampleRate);
  }
  provide();
  carryOut(bypassed);
  EffectBase* all[] = {&mPhaser, &mEQ, &mCompressor, &mDistortion, &mArpeggiator, mHeld};
  for (EffectBase* e : all) {
    if (e != nullptr)
      e->prepare(sampleRate);
  }
  // Settings kept in samples or derived from the rate follow the new rate.
  if (mActive != nullptr) {
    const uint32_t known = mKnownValues.load(std::memory_order_relaxed);
    for (int i = 0; i < kValueCount; ++i) {
      if (known & (1u << i))
        applyValue(i, mValues[i].load(std::memory_order_relaxed), false);
    }
  }
  mFade = Fade::None;
  mLevel = mRunning ? 1.0 : 0.0;
}

void FxSlot::resetAll(bool bypassed)
{
  take();
  carryOut(bypassed);
  EffectBase* all[] = {&mPhaser, &mEQ, &mCompressor, &mDistortion, &mArpeggiator, mHeld};
  for (EffectBase* e : all) {
    if (e != nullptr)
      e->reset();
  }
  mFade = Fade::None;
  mLevel = mRunning ? 1.0 : 0.0;
}

} // namespace cv9::dsp
