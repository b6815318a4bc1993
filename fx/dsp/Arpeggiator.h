// Arpeggiator: held keys stepped through six patterns over one to four octaves at a tempo-synced
// rate with gate and swing, following the host grid while the transport runs. It processes no
// audio; renderBlock writes the block's sample-exact note events. Every call is made on the
// audio thread (the rack posts changes made elsewhere); only the reset counter is shared.
#pragma once

#include "fx/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>

namespace cv9::dsp {

enum class ArpMode : int32_t { Up = 0, Down = 1, UpDown = 2, Random = 3, Played = 4, Chord = 5 };

struct ArpEvent {
  int32_t offset;
  uint8_t on;
  uint8_t note;
  uint8_t ch;
  double vel;
};

class Arpeggiator final : public EffectBase {
public:
  static constexpr int kMaxHeld = 16;
  static constexpr int kMaxSounding = 32;
  static constexpr int kEventCapacity = 256;

  void noteOn(int note, double velocity, int channel);
  void noteOff(int note);
  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void setTempo(double bpm) override;
  void process(double&, double&) override {}
  void processBlock(double*, double*, int) override {}

  // Writes at most capacity events for the next n samples; returns how many were written.
  int renderBlock(int n, ArpEvent* events, int capacity, double hostPositionBeats, bool transportRunning);

  // Bumped by every prepare and reset: the caller releases the notes it played for us.
  int32_t resetCount() const { return mResetCount.load(std::memory_order_acquire); }
  int heldCount() const { return mHeldCount; }
  bool running() const { return mRunning; }

private:
  struct Held {
    uint8_t note;
    uint8_t channel;
    float velocity;
    uint32_t arrival;
    uint8_t down;
  };
  struct Sounding {
    uint8_t note;
    uint8_t tie;
    double remaining;
  };
  struct StepNote {
    int note;
    int heldIndex;
  };
  struct EventSink {
    ArpEvent* events;
    int capacity;
    int count;
    void emit(int offset, bool on, int note, int channel, double velocity);
  };

  void clearState();
  void rebuildPlayedOrder();
  void removeHeld(int index);
  bool keyDown(int note) const;
  int cycleLength() const;
  int notesOfStep(int step, StepNote* out);
  double stepLength(double hostBeats, bool transportRunning) const;
  void triggerStep(int offset, double hostBeats, bool transportRunning, EventSink& sink);
  double bpm() const { return mTempo > 0.0 ? mTempo : 120.0; }

  // Settings.
  ArpMode mMode = ArpMode::Up;
  int mRange = 1;
  int mRate = 3;
  double mGate = 0.5;
  double mSwing = 0.5;
  bool mHold = false;
  double mSampleRate = 48000.0;
  double mTempo = 120.0;

  // Keys.
  Held mHeld[kMaxHeld]{};
  int mHeldCount = 0;
  uint8_t mPlayedOrder[kMaxHeld]{};
  int32_t mArrivalCounter = 0;
  uint64_t mKeyMask[2]{};
  int mKeysDown = 0;
  bool mRunning = false;
  bool mRestartPending = false;

  // Steps and sounding notes.
  int mStepIndex = 0;
  int mStepCounter = 0;
  double mSamplesToNext = 0.0;
  Sounding mSounding[kMaxSounding]{};
  int mSoundingCount = 0;

  uint32_t mRandom = 0x243F6A88u;
  std::atomic<int32_t> mResetCount{0};
};

} // namespace cv9::dsp
