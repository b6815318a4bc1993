// The five-slot effects chain. Type, value, bypass and reset requests may come from any thread:
// they are posted and taken by the audio thread before the next frame it processes (process,
// processBlock, setTempo and findArpeggiator all do that first), which carries them out through
// the slot's fades (FxSlot.h): a type change or bypass takes effect after a 10 ms fade-out of the
// slot. prepare and resetAllEffects run while no audio is processed and carry out everything at
// once. The slots live on the heap (about 43 MB).
#pragma once

#include "fx/dsp/FxSlot.h"

#include <atomic>
#include <cstdint>

namespace cv9::dsp {

class EffectRack {
public:
  static constexpr int kSlotCount = 5;

  EffectRack();
  ~EffectRack();
  EffectRack(const EffectRack&) = delete;
  EffectRack& operator=(const EffectRack&) = delete;

  void setSlotType(int slot, int type);
  void setParam(int slot, int index, double value);
  void setSlotParams(int slot, const double (&values)[FxSlot::kValueCount]);
  void setBypass(int slot, bool on);

  // Prepares every instance at the rate and re-applies each slot's values to its active instance,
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

  FxSlot* mSlots[kSlotCount] = {};
  std::atomic<uint8_t> mBypass[kSlotCount] = {};
};

} // namespace cv9::dsp
