// The rack's reverb: pre-delay (a change crossfades the old and the new tap over 20 ms), input
// low-pass, three models (Hall, Plate, Room) crossfaded over 50 ms on a mode change, tone, width
// and an equal-power mix. Its rings are made by prepare, as long as the rate needs (about 1.2 MB
// at 48 kHz, 5.0 MB at 192 kHz): prepare allocates, so it runs only where the audio thread does
// not, and before anything else.
#pragma once

#include "fx/dsp/EffectBase.h"
#include "fx/dsp/WetOutput.h"
#include "fx/dsp/HallCore.h"
#include "fx/dsp/PlateCore.h"
#include "fx/dsp/RoomCore.h"

namespace cv9::dsp {

class Reverb final : public ChunkedEffect<Reverb> {
public:
  enum Mode { kHall = 0, kPlate = 1, kRoom = 2 };
  static constexpr int kPreDelaySize = 65536; // the period of the pre-delay's index

  Reverb();
  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void glideParam(int index, double value, int frames) override;
  // How a heard instance takes each value: mode and pre-delay crossfade themselves; the rest glide.
  static constexpr ValueChanges kValueChanges = {
      {kSetAtOnce, kSetAtOnce, kGlides, kGlides, kGlides, kGlides, kGlides, kGlides}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }

  int mode() const { return mMode; }
  double coreGain(int core) const { return mGain[core]; }
  double preDelaySamples() const { return mPreDelay; }
  const HallCore& hall() const { return mHall; }
  const PlateCore& plate() const { return mPlate; }
  const RoomCore& room() const { return mRoom; }

private:
  friend ChunkedEffect<Reverb>;
  ReverbCore& core(int k);
  void clearOwnState();
  double preDelayFor(double knob) const; // in samples, up to 200 ms
  void processChunk(double* left, double* right, int frames);
  // Gives core k the damping set while it was not heard.
  void catchUp(int k);
  void movePreDelay(double samples);
  void startPreDelayFade(double samples);
  // The pre-delayed input of one frame while the taps crossfade.
  double readFading(const double* ring, int mask, int index);

  double mSampleRate = 48000.0;
  reverb::Ring mPreDelayRing;
  int mPreDelayIndex = 0; // counts modulo kPreDelaySize
  double mPreDelay = 0.0, mPreDelayKnob = 0.0;
  // A pre-delay change crossfades the tap it leaves (mPreDelayFrom) to the new one; one that
  // arrives during a crossfade waits for its end.
  double mPreDelayFrom = 0.0, mPreDelayWaiting = 0.0;
  bool mPreDelayWaits = false;
  int mPreFadePos = 0, mPreFadeLength = 0;
  bool mPreDelayEmpty = true;        // nothing written since the reset: a change takes effect at once
  int mClearedReach = kPreDelaySize; // how far back the ring is known clean since the last reset
  bool mRingFresh = false;           // the ring has not wrapped since the last reset
  double mInputState = 0.0, mInputCoeff = 1.0;
  HallCore mHall;
  PlateCore mPlate;
  RoomCore mRoom;
  double mGain[3] = {0.0, 1.0, 0.0};
  double mTarget[3] = {0.0, 1.0, 0.0};
  double mStep = 1.0;
  int mMode = kPlate;
  double mDampingKnob = 0.0;
  bool mDampingStale[3] = {}; // per core: the damping set while it was not heard
  double mToneL = 0.0, mToneR = 0.0;
  fx::WetOutput mOutput;
};

} // namespace cv9::dsp
