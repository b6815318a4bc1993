// The five-slot effects chain with posted changes; each slot fades its own switches.
#include "fx/dsp/EffectRack.h"

namespace cv9::dsp {

namespace {

// The unsigned cast rejects negatives too, because −1 becomes a huge value.
bool validSlot(int slot) { return static_cast<unsigned>(slot) < static_cast<unsigned>(EffectRack::kSlotCount); }

} // namespace

EffectRack::EffectRack()
{
  // If a later new throws, the slots already made are deleted; the rest are still null.
  try {
    for (auto*& s : mSlots)
      s = new FxSlot();
  } catch (...) {
    destroyFxSlots();
    throw;
  }
}

EffectRack::~EffectRack() { destroyFxSlots(); }

void EffectRack::destroyFxSlots()
{
  // Each pointer is nulled after delete, so a second call deletes nothing twice.
  for (int i = kSlotCount - 1; i >= 0; --i) {
    delete mSlots[i];
    mSlots[i] = nullptr;
  }
}

FxSlot* EffectRack::slot(int index) { return validSlot(index) ? mSlots[index] : nullptr; }

bool EffectRack::bypassed(int slot) const
{
  // Acquire pairs with the acq_rel exchange in setBypass.
  return validSlot(slot) && mBypass[slot].load(std::memory_order_acquire) != 0;
}

void EffectRack::setSlotType(int slot, int type)
{
  if (!validSlot(slot))
    return;
  mSlots[slot]->postType(static_cast<uint8_t>(type));
  // Making the instance under the lock keeps it from racing provide on another thread.
  std::lock_guard<std::mutex> lock(mProvideMutex);
  mSlots[slot]->provide();
}

void EffectRack::postSlotType(int slot, int type)
{
  if (validSlot(slot))
    mSlots[slot]->postType(static_cast<uint8_t>(type));
}

void EffectRack::provide()
{
  std::lock_guard<std::mutex> lock(mProvideMutex);
  for (FxSlot* s : mSlots)
    s->provide();
}

void EffectRack::setMakesInline(bool makesInline) { mMakesInline.store(makesInline, std::memory_order_release); }

void EffectRack::provideInline(int slot)
{
  // The lock is taken only when rendering inline and the slot reports that it needs an instance.
  if (!mMakesInline.load(std::memory_order_acquire) || !mSlots[slot]->wantsProvide())
    return;
  std::lock_guard<std::mutex> lock(mProvideMutex);
  mSlots[slot]->provide();
}

void EffectRack::setParam(int slot, int index, double value)
{
  if (validSlot(slot) && static_cast<unsigned>(index) < static_cast<unsigned>(FxSlot::kValueCount))
    mSlots[slot]->postValue(index, value);
}

void EffectRack::setSlotParams(int slot, const double (&values)[FxSlot::kValueCount])
{
  if (!validSlot(slot))
    return;
  for (int i = 0; i < FxSlot::kValueCount; ++i)
    mSlots[slot]->postValue(i, values[i]);
}

void EffectRack::setBypass(int slot, bool on)
{
  if (!validSlot(slot))
    return;
  // The exchange returns the previous state, so only a 0→1 step posts the reset; a repeated "on"
  // does not.
  const uint8_t was = mBypass[slot].exchange(on ? 1 : 0, std::memory_order_acq_rel);
  // Only the step into bypass resets, after the slot has faded out; the reset lands even if
  // bypass is switched off again before the fade ends.
  if (on && was == 0)
    mSlots[slot]->postBypassReset();
}

void EffectRack::prepare(double sampleRate)
{
  // Preparing may make instances, so it runs under the same lock as provide.
  std::lock_guard<std::mutex> lock(mProvideMutex);
  for (int i = 0; i < kSlotCount; ++i)
    mSlots[i]->prepareAll(sampleRate, bypassed(i));
}

void EffectRack::resetAllEffects()
{
  for (int i = 0; i < kSlotCount; ++i)
    mSlots[i]->resetAll(bypassed(i));
}

void EffectRack::resetActiveEffects()
{
  for (FxSlot* s : mSlots)
    s->resetActive();
}

void EffectRack::applyPending()
{
  for (int i = 0; i < kSlotCount; ++i) {
    // Inline making runs before settle, so a posted type can start in this block.
    provideInline(i);
    mSlots[i]->settle(bypassed(i));
  }
}

void EffectRack::setTempo(double bpm)
{
  applyPending();
  for (FxSlot* s : mSlots) {
    // A bpm of zero or less is not stored, but it is still passed to the active effect.
    if (bpm > 0.0)
      s->mTempo = bpm;
    // mActive is null while the slot holds no instance.
    if (s->mActive != nullptr)
      s->mActive->setTempo(bpm);
  }
}

void EffectRack::process(double& left, double& right) { processBlock(&left, &right, 1); }

void EffectRack::processBlock(double* left, double* right, int frames)
{
  for (int i = 0; i < kSlotCount; ++i) {
    // Slots run in index order, in place, so each slot's output is the next slot's input.
    provideInline(i);
    mSlots[i]->process(left, right, frames, bypassed(i));
  }
}

Arpeggiator* EffectRack::findArpeggiator()
{
  applyPending();
  for (int i = 0; i < kSlotCount; ++i) {
    FxSlot* s = mSlots[i];
    // The first slot that is not bypassed and holds the arpeggiator is returned.
    if (s->mActive == &s->mArpeggiator && !bypassed(i))
      return &s->mArpeggiator;
  }
  return nullptr;
}

} // namespace cv9::dsp
