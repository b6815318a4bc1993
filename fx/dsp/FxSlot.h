// One slot of the effects rack: the selected type and its instance, and the slot's eight values.
// Changes made on any thread are posted here and carried out on the audio thread before its next
// frame, so they never race the effects' processing.
//
// Memory: the types that hold delay lines (EffectFactory.h) exist only while the slot holds them.
// Their instances are made and prepared off the audio thread (provide, under the rack's lock; in an
// offline render by the audio thread itself, see EffectRack.h) and
// handed over through a one-pointer box per type; the audio thread takes the one its type needs,
// and hands the one it gives up back through a fixed ring, to be freed off the audio thread by the
// next provide. The other types are small and always there. A type whose instance has not arrived
// keeps the slot silent (dry) with its change waiting; once it arrives the change is carried out
// and the slot fades in.
//
// Every change the slot carries out while its effect is heard goes through the slot's fade, so no
// switch steps the output. The slot's contribution is out = dry + level x (effect - dry), and
// while the level rises after a start (a switch, reset or bypass off) the effect hears its input
// times the level, so its lines fill smoothly:
// - a type change fades the level to 0 over 10 ms, switches (reset and values), fades back in;
//   a reset of the active instance (a patch load) goes the same way;
// - bypass on fades out over 10 ms, then resets the instance; bypass off fades in over 10 ms;
// - a value that switches a structure (when the structure it picks changes) or moves a long delay
//   tap dips the level over 5 ms, is set at the bottom and the level comes back over 5 ms;
// - any other value glides from the value the instance has to the new one over 15 ms, in steps
//   of 16 frames (the effect smooths each step where it would be heard; a fade runs frame by
//   frame);
// - values an effect crossfades itself (the Delay's time, the Reverb's mode) are set at once.
// Each effect says which of these its values take (EffectBase::valueChange).
// Where the slot is not heard (Off, bypassed, at level 0, the Arpeggiator) changes are carried out
// at once; prepare and resetAll carry out everything at once and leave the level settled.
#pragma once

#include "fx/dsp/Arpeggiator.h"
#include "fx/dsp/Compressor.h"
#include "fx/dsp/Distortion.h"
#include "fx/dsp/EQ3Band.h"
#include "fx/dsp/EffectType.h"
#include "fx/dsp/Phaser.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace cv9::dsp {

class FxSlot {
public:
  static constexpr int kValueCount = 8;
  static constexpr double kSwitchFadeSeconds = 0.01; // type change and bypass, each way
  static constexpr double kDipFadeSeconds = 0.005;   // structure values, each way
  static constexpr double kGlideSeconds = 0.015;     // every other value
  static constexpr int kGlideStepFrames = 16;        // a glide's settings are worked out this often

  FxSlot() = default;
  ~FxSlot();
  FxSlot(const FxSlot&) = delete;
  FxSlot& operator=(const FxSlot&) = delete;

  // The slot's instance of a type (low eight bits looked at): the small types' own instances, and
  // for a type that holds lines the instance the audio thread holds or the one waiting for it;
  // null for Off, reserved types and a type whose instance the slot does not have. Read it on the
  // audio thread, or while none runs.
  EffectBase* effectForType(int type);

  // Asks for a reset of the active instance; carried out on the audio thread.
  void resetActive();

  // The stored type byte (the latest one set).
  uint8_t type() const { return mType.load(std::memory_order_acquire); }
  // The instance the audio thread runs; read it on the audio thread only.
  EffectBase* active() const { return mActive; }
  // The slot's contribution now, 0 (dry) to 1; audio thread only.
  double level() const { return mLevel; }
  // Whether the type carried out waits for its instance (the slot is dry meanwhile); audio thread.
  bool waitingForInstance() const { return mWaiting; }

private:
  friend class EffectRack;

  enum : uint32_t { kValueBits = 0xFFu, kTypeBit = 1u << 8, kResetBit = 1u << 9, kBypassResetBit = 1u << 10 };
  enum class Fade : uint8_t { None, Out, In };

  void postType(uint8_t type);
  void postValue(int index, double value);
  void postBypassReset();
  // Moves posted changes to the ones the audio thread holds.
  void take();
  // Audio thread: takes posted changes and carries out what it can now, or starts the fade.
  void settle(bool bypassed);
  // Audio thread: the slot over a block, fades and glides included.
  void process(double* left, double* right, int frames, bool bypassed);
  // No audio running: carries out everything posted and settles the level.
  void prepareAll(double sampleRate, bool bypassed);
  void resetAll(bool bypassed);
  // Under the rack's lock, off the audio thread unless it makes effects inline: frees what the audio
  // thread handed back and the boxed instances of types no longer stored, and makes and prepares
  // the stored type's instance when it holds lines and the audio thread has none yet.
  void provide();
  // Audio thread: whether a provide has work (the stored type's instance is missing, or an instance
  // was handed back). Takes no lock.
  bool wantsProvide() const;
  // Audio thread: the instance for the type; for a type that holds lines the one held, else the
  // boxed one (the held one is handed back). Null when none has arrived.
  EffectBase* instanceFor(uint8_t type);
  void handBack(EffectBase* instance);

  bool heard() const;
  void carryOut(bool bypassed);
  void startRunning(double fadeSeconds, bool inputFades);
  // Whether a new value for the running instance waits for the bottom of a dip.
  bool dips(int index, double value) const;
  void applyValue(int index, double value, bool glide);
  // Moves the glides on by `frames` frames and hands the values to the instance as one step.
  void advanceGlides(int frames);
  // Starts a glide step where none runs and a value glides; gives how many of `frames` the
  // running step covers (all of them where none runs).
  int glideStep(int frames);
  void finishGlides();
  // Frame by frame while a fade runs; gives the frames done (all, or up to the end of the fade).
  int processFading(double* left, double* right, int frames, bool bypassed);
  double framesFor(double seconds) const;

  std::atomic<uint8_t> mType{0};
  std::atomic<uint32_t> mPending{0};
  std::atomic<uint32_t> mKnownValues{0}; // values that were ever set, re-applied after prepare
  std::atomic<double> mValues[kValueCount]{};

  // Instances of the types that hold lines: made off the audio thread, one box per type.
  std::atomic<EffectBase*> mBoxed[kFxTypeCount] = {};
  std::atomic<uint8_t> mHeldType{0}; // the type of mHeld (0: none), published by the audio thread
  // Handed back by the audio thread, freed by provide. Only boxed instances reach the audio
  // thread, and a provide leaves at most one boxed: between two provides it gives up at most three
  // (the one it held, the one left boxed before and the one boxed by the first provide), so the
  // ring is never full.
  static constexpr std::size_t kHandBackSlots = 8;
  std::array<EffectBase*, kHandBackSlots> mHandedBack{};
  std::atomic<std::size_t> mHandBackWrite{0};
  std::atomic<std::size_t> mHandBackRead{0};
  double mProvideRate = 48000.0; // the rate new instances are prepared at; under the rack's lock

  // Audio thread only.
  EffectBase* mActive = nullptr;
  EffectBase* mHeld = nullptr; // the instance of a type that holds lines the audio thread owns
  bool mWaiting = false;       // the stored type's instance has not arrived; its change waits
  uint8_t mActiveType = 0;
  bool mRunning = false;  // mActive is processed (not bypassed)
  uint32_t mDeferred = 0; // taken changes that wait for the end of a fade-out
  double mLevel = 0.0;
  Fade mFade = Fade::None;
  double mFadeStep = 0.0;
  bool mInputFades = false; // the effect's input rises with the level (a start, not a dip)
  double mSampleRate = 48000.0;
  double mTempo = 0.0;        // the host tempo last given, 0 before any
  uint32_t mAppliedKnown = 0; // values the instance holds, in mApplied
  uint32_t mGliding = 0;
  int mStepLeft = 0; // frames of the running glide step still to go
  double mApplied[kValueCount] = {};
  double mGlideTarget[kValueCount] = {};
  double mGlideStep[kValueCount] = {};

  Phaser mPhaser;
  EQ3Band mEQ;
  Compressor mCompressor;
  Distortion mDistortion;
  Arpeggiator mArpeggiator;
};

} // namespace cv9::dsp
