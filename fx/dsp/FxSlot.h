// One slot of the effects rack: a ready instance of every effect type, the selected type and the
// slot's eight values. Changes made on any thread are posted here and carried out on the audio
// thread before its next frame, so they never race the effects' processing.
#pragma once

#include "fx/dsp/Arpeggiator.h"
#include "fx/dsp/Compressor.h"
#include "fx/dsp/Delay.h"
#include "fx/dsp/DigitalChorus.h"
#include "fx/dsp/Distortion.h"
#include "fx/dsp/EQ3Band.h"
#include "fx/dsp/EffectType.h"
#include "fx/dsp/Flanger.h"
#include "fx/dsp/Phaser.h"
#include "fx/dsp/PitchChorus.h"
#include "fx/dsp/Reverb.h"
#include "fx/dsp/StudioChorus.h"
#include "fx/dsp/SynthChorus.h"

#include <atomic>
#include <cstdint>

namespace cv9::dsp {

class FxSlot {
public:
  static constexpr int kValueCount = 8;

  // The slot's instance of a type (low eight bits looked at); null for Off and reserved types.
  EffectBase* effectForType(int type);

  // Asks for a reset of the active instance; carried out on the audio thread.
  void resetActive();

  // The stored type byte (the latest one set).
  uint8_t type() const { return mType.load(std::memory_order_acquire); }
  // The instance the audio thread runs; read it on the audio thread only.
  EffectBase* active() const { return mActive; }

private:
  friend class EffectRack;

  enum : uint32_t { kValueBits = 0xFFu, kTypeBit = 1u << 8, kResetBit = 1u << 9 };

  void postType(uint8_t type);
  void postValue(int index, double value);
  bool hasPending() const { return mPending.load(std::memory_order_relaxed) != 0; }
  // Audio thread (or no audio running): carries out the posted switch, reset and values.
  void applyPending();
  void prepareAll(double sampleRate);
  void resetAll();

  std::atomic<uint8_t> mType{0};
  EffectBase* mActive = nullptr;
  std::atomic<uint32_t> mPending{0};
  std::atomic<uint32_t> mKnownValues{0}; // values that were ever set, re-applied after prepare
  std::atomic<double> mValues[kValueCount]{};

  DigitalChorus mDigitalChorus;
  SynthChorus mSynthChorus;
  StudioChorus mStudioChorus;
  Delay mDelay;
  Phaser mPhaser;
  Flanger mFlanger;
  EQ3Band mEQ;
  Compressor mCompressor;
  Distortion mDistortion;
  Reverb mReverb;
  PitchChorus mPitchChorus;
  Arpeggiator mArpeggiator;
};

} // namespace cv9::dsp
