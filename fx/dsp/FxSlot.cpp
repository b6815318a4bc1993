// One slot of the effects rack: every instance, the selected type, posted changes.
#include "fx/dsp/FxSlot.h"

namespace cv9::dsp {

EffectBase* FxSlot::effectForType(int type)
{
  switch (type & 0xFF) {
  case kFxSynthChorus:
    return &mSynthChorus;
  case kFxStudioChorus:
    return &mStudioChorus;
  case kFxDigitalChorus:
    return &mDigitalChorus;
  case kFxDelay:
    return &mDelay;
  case kFxPhaser:
    return &mPhaser;
  case kFxFlanger:
    return &mFlanger;
  case kFxEQ:
    return &mEQ;
  case kFxCompressor:
    return &mCompressor;
  case kFxDistortion:
    return &mDistortion;
  case kFxReverb:
    return &mReverb;
  case kFxPitchChorus:
    return &mPitchChorus;
  case kFxArpeggiator:
    return &mArpeggiator;
  default:
    return nullptr;
  }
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

void FxSlot::applyPending()
{
  const uint32_t bits = mPending.exchange(0, std::memory_order_acq_rel);
  if (bits == 0)
    return;
  if (bits & kTypeBit)
    mActive = effectForType(mType.load(std::memory_order_acquire));
  if (mActive == nullptr)
    return;
  if (bits & kResetBit)
    mActive->reset();
  for (int i = 0; i < kValueCount; ++i) {
    if (bits & (1u << i))
      mActive->setParam(i, mValues[i].load(std::memory_order_relaxed));
  }
}

void FxSlot::prepareAll(double sampleRate)
{
  applyPending();
  mActive = effectForType(mType.load(std::memory_order_acquire));
  EffectBase* all[] = {&mDigitalChorus, &mSynthChorus, &mStudioChorus, &mDelay,       &mPhaser,     &mFlanger, &mEQ,
                       &mCompressor,    &mDistortion,  &mReverb,       &mPitchChorus, &mArpeggiator};
  for (EffectBase* e : all)
    e->prepare(sampleRate);
  // Settings kept in samples or derived from the rate follow the new rate.
  if (mActive != nullptr) {
    const uint32_t known = mKnownValues.load(std::memory_order_relaxed);
    for (int i = 0; i < kValueCount; ++i) {
      if (known & (1u << i))
        mActive->setParam(i, mValues[i].load(std::memory_order_relaxed));
    }
  }
}

void FxSlot::resetAll()
{
  applyPending();
  EffectBase* all[] = {&mDigitalChorus, &mSynthChorus, &mStudioChorus, &mDelay,       &mPhaser,     &mFlanger, &mEQ,
                       &mCompressor,    &mDistortion,  &mReverb,       &mPitchChorus, &mArpeggiator};
  for (EffectBase* e : all)
    e->reset();
}

} // namespace cv9::dsp
