// Common interface of the rack's effects: a sample rate, a reset, eight normalized values,
// the host tempo and one stereo frame at a time.
#pragma once

#include "fx/dsp/Chunks.h"

namespace cv9::dsp {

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
