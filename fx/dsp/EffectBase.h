// Common interface of the rack's effects: a sample rate, a reset, eight normalized values,
// the host tempo and one stereo frame at a time.
#pragma once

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

} // namespace cv9::dsp
