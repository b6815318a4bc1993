// The five-slot effects chain. Type, value, bypass and reset requests may come from any thread:
// they are posted and taken by the audio thread before the next frame it processes (process,
// processBlock, setTempo and findArpeggiator all do that first), which carries them out through
// the slot's fades (FxSlot.h): a type change or bypass takes effect after a 10 ms fade-out of the
// slot. prepare and resetAllEffects run while no audio is processed and carry out everything at
// once. The slots live on the heap, a few kilobytes each with every slot Off; an effect that holds
// delay lines is made only for the slot that holds it (FxSlot.h): by setSlotType itself; for a
// posted type by the next provide (in the plug-in, its own effect-memory thread, woken by the post),
// or, while the rack makes effects inline (an offline render), by the audio thread itself before
// the slot takes the type, so the type starts in the block that chose it.
#pragma once

#include "fx/dsp/FxSlot.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace cv9::dsp {

class EffectRack {
public:
  static constexpr int kSlotCount = 5;

  EffectRack();
  ~EffectRack();
  EffectRack(const EffectRack&) = delete;
  EffectRack& operator=(const EffectRack&) = delete;

  // Not the audio thread: stores the type and makes its instance ready before it returns (it may
  // allocate), so the next frame processed can already switch to it.
  void setSlotType(int slot, int type);
  // Any thread, the audio thread included: stores the type only. A type that holds lines keeps the
  // slot dry until a provide has made its instance, then fades in.
  void postSlotType(int slot, int type);
  // Not the audio thread, unless it makes effects inline: frees the instances the slots gave up and
  // makes the ones their stored types need. Holds only the rack's own lock, which no parameter,
  // value or type call takes, so none of them waits while an effect is made.
  void provide();
  // Any thread: true while the host renders offline. The audio thread then makes what a posted
  // type needs itself (it may allocate and wait for the rack's lock there) before the slot takes
  // the type, so that an offline render does not depend on how fast it runs.
  void setMakesInline(bool makesInline);
  void setParam(int slot, int index, double value);
  void setSlotParams(int slot, const double (&values)[FxSlot::kValueCount]);
  void setBypass(int slot, bool on);

  // Prepares every instance at the rate (making the ones the stored types need) and re-applies each slot's values to its active instance,
  // so settings derived from the rate follow it.
  void prepare(double sampleRate);
  void resetAllEffects();
  void resetActiveEffects();

  // Audio thread, once per block before anything else.
  void setTempo(double bpm);
  void process(double& left, double& right);
  // The same chain over a block, slot by slot.
  void processBlock(double* left, double* right, int frames);
  Arpeggiator* findArpeggiator();

  // Null for a slot number outside 0..4.
  FxSlot* slot(int index);
  bool bypassed(int slot) const;

private:
  void applyPending();
  void destroyFxSlots();
  // Audio thread: while making inline, the instance slot i's stored type needs, made now.
  void provideInline(int slot);

  FxSlot* mSlots[kSlotCount] = {};
  std::atomic<uint8_t> mBypass[kSlotCount] = {};
  // Serialises the threads that make and free instances (taken by the audio thread only while it
  // makes effects inline).
  std::mutex mProvideMutex;
  std::atomic<bool> mMakesInline{false};
};

} // namespace cv9::dsp
