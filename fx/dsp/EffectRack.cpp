// The five-slot effects chain with posted changes.
#include "fx/dsp/EffectRack.h"

namespace cv9::dsp {

namespace {

bool validSlot(int slot) { return static_cast<unsigned>(slot) < static_cast<unsigned>(EffectRack::kSlotCount); }

} // namespace

EffectRack::EffectRack()
{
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
  for (int i = kSlotCount - 1; i >= 0; --i) {
    delete mSlots[i];
    mSlots[i] = nullptr;
  }
}

FxSlot* EffectRack::slot(int index) { return validSlot(index) ? mSlots[index] : nullptr; }

bool EffectRack::bypassed(int slot) const
{
  return validSlot(slot) && mBypass[slot].load(std::memory_order_acquire) != 0;
}

void EffectRack::setSlotType(int slot, int type)
{
  if (validSlot(slot))
    mSlots[slot]->postType(static_cast<uint8_t>(type));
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
  const uint8_t was = mBypass[slot].exchange(on ? 1 : 0, std::memory_order_acq_rel);
  // Only the step into bypass resets; the reset lands even if bypass is switched off again
  // before the audio thread gets to it.
  if (on && was == 0)
    mSlots[slot]->resetActive();
}

void EffectRack::prepare(double sampleRate)
{
  for (FxSlot* s : mSlots)
    s->prepareAll(sampleRate);
}

void EffectRack::resetAllEffects()
{
  for (FxSlot* s : mSlots)
    s->resetAll();
}

void EffectRack::resetActiveEffects()
{
  for (FxSlot* s : mSlots)
    s->resetActive();
}

void EffectRack::applyPending()
{
  for (FxSlot* s : mSlots) {
    if (s->hasPending())
      s->applyPending();
  }
}

void EffectRack::setTempo(double bpm)
{
  applyPending();
  for (FxSlot* s : mSlots) {
    if (s->mActive != nullptr)
      s->mActive->setTempo(bpm);
  }
}

void EffectRack::process(double& left, double& right)
{
  applyPending();
  for (int i = 0; i < kSlotCount; ++i) {
    EffectBase* e = mSlots[i]->mActive;
    if (e != nullptr && mBypass[i].load(std::memory_order_relaxed) == 0)
      e->process(left, right);
  }
}

void EffectRack::processBlock(double* left, double* right, int frames)
{
  applyPending();
  for (int i = 0; i < kSlotCount; ++i) {
    EffectBase* e = mSlots[i]->mActive;
    if (e != nullptr && mBypass[i].load(std::memory_order_relaxed) == 0)
      e->processBlock(left, right, frames);
  }
}

Arpeggiator* EffectRack::findArpeggiator()
{
  applyPending();
  for (int i = 0; i < kSlotCount; ++i) {
    FxSlot* s = mSlots[i];
    if (s->mActive == &s->mArpeggiator && mBypass[i].load(std::memory_order_relaxed) == 0)
      return &s->mArpeggiator;
  }
  return nullptr;
}

} // namespace cv9::dsp
