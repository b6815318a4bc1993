// Common interface of the rack's effects: a sample rate, a reset, eight normalized values and how
// each takes a change while heard, the host tempo and one stereo frame at a time.
#pragma once

#include "fx/dsp/Chunks.h"

#include <array>
#include <cstdint>

namespace cv9::dsp {

// How a heard instance takes a new value without a step in its output (the slot carries it out):
// - glide: the slot moves it to the new value over a few milliseconds, in steps of a few frames
//   (glideParam), which the effect smooths where a step would be heard;
// - choice of n structures (entry round((n - 1) x)): a change of entry dips the slot's level;
// - dip: it moves a long delay tap, so any change dips the slot (a glide would sweep the pitch);
// - at once: the effect crossfades it itself, or the value does nothing.
struct ValueChange {
  enum Kind : uint8_t { kAtOnce, kGlide, kDip, kChoice };
  Kind kind = kAtOnce;
  uint8_t choices = 0; // kChoice: how many structures
};
using ValueChanges = std::array<ValueChange, 8>;
inline constexpr ValueChange kSetAtOnce{ValueChange::kAtOnce, 0};
inline constexpr ValueChange kGlides{ValueChange::kGlide, 0};
inline constexpr ValueChange kDips{ValueChange::kDip, 0};
constexpr ValueChange choiceOf(int n) { return {ValueChange::kChoice, static_cast<uint8_t>(n)}; }

class EffectBase {
public:
  virtual ~EffectBase() = default;
  virtual void prepare(double sampleRate) { (void)sampleRate; }
  virtual void reset() {}
  virtual void setParam(int index, double value)
  {
    (void)index;
    (void)value;
  }
  // Sets the value so that the effect arrives at it over the next `frames` frames: one step of a
  // glide. Effects smooth the settings a step would be heard in; the base sets it at once.
  virtual void glideParam(int index, double value, int frames)
  {
    (void)frames;
    setParam(index, value);
  }
  // How each value takes a change while heard; the base sets every value at once.
  virtual ValueChange valueChange(int index) const
  {
    (void)index;
    return {};
  }
  virtual void setTempo(double bpm) { (void)bpm; }
  virtual void process(double& left, double& right)
  {
    (void)left;
    (void)right;
  }

  // Runs process over a block; the effects override it so the per-frame call is not virtual.
  virtual void processBlock(double* left, double* right, int frames)
  {
    for (int i = 0; i < frames; ++i)
      process(left[i], right[i]);
  }
};

// Base of the concrete effects: one virtual call per block instead of one per frame.
template <class Derived>
class BlockEffect : public EffectBase {
public:
  void processBlock(double* left, double* right, int frames) override
  {
    auto* self = static_cast<Derived*>(this);
    for (int i = 0; i < frames; ++i)
      self->Derived::process(left[i], right[i]);
  }
};

// Base of the effects that work a chunk of frames at a time, in Derived::processChunk(left, right,
// frames): one frame is a chunk of one, a block runs in chunks of at most mChunk frames.
template <class Derived>
class ChunkedEffect : public EffectBase {
public:
  void process(double& left, double& right) final { self().processChunk(&left, &right, 1); }
  void processBlock(double* left, double* right, int frames) final
  {
    forEachChunk(frames, mChunk, [&](int first, int n) { self().processChunk(left + first, right + first, n); });
  }

protected:
  static constexpr int kChunk = 64; // the most frames a chunk holds (size of the chunk buffers)
  int mChunk = kChunk;              // frames a chunk may hold now, 1 to kChunk

private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

} // namespace cv9::dsp
