// One tone: 32 voices, the tone's two LFOs and output filter, note assignment by assign mode,
// hold and sustain pedal, and the application of tone and patch parameters.
#pragma once

#include "engine/Lfo.h"
#include "engine/ToneOutputFilter.h"
#include "engine/Voice.h"
#include "engine/VoiceLaneState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace cv9::dsp {

enum class AssignMode : std::uint8_t { Solo = 0, Unison1 = 1, Unison2 = 2, Poly1 = 3, Poly2 = 4 };

enum class HoldMode : std::uint8_t { Midi = 0, On = 1, Off = 2 };

// Detune position of voice i in a stack of n, -1..1.
double unisonSpread(int n, int i);

// "Polyphony" choice 0..4 -> voices per engine.
std::int32_t polyphonyFromChoice(double v);

class ToneEngine {
public:
  static constexpr int kNumVoices = 32;
  static constexpr int kMonoStackSize = 128;

  ToneEngine();
  ~ToneEngine();
  ToneEngine(const ToneEngine&) = delete;
  ToneEngine& operator=(const ToneEngine&) = delete;

  // sampleRate: the internal rate; oversampling: its factor over the host's rate (the ladder's top of
  // range follows the host's rate).
  void prepare(double sampleRate, int oversampling = 1);
  void reset();

  // Threads. The voice kernel holds the sounding voices' state while they sound, and every
  // operation that reads or changes a voice (the note operations, the setters below and
  // applyToneParameter / applyPatchParameter, prepare, reset, voice(i)) first moves that state back:
  // these are safe only on the thread that renders, or while no thread renders (the plug-in applies
  // parameter changes made on other threads on the audio thread, at the start of its next block).
  // Debug and sanitizer builds stop the program, naming the fault, at such a call made while another
  // thread renders (renderTones counts as rendering both engines). allNotesOff, setHoldMode,
  // setPolyphony and setAssignMode are posted and may come from any thread.

  // Audio thread.
  void noteOn(int note, double velocity);
  void noteOff(int note);
  void setSustainPedal(bool down);
  // Renders samples at the internal rate into out; noise holds the shared noise source's sample for
  // each (nullptr: silence). Notes and settings change between calls, never within one.
  void renderBlock(const double* noise, double* out, int samples);
  // Renders both tones, as two renderBlock calls would (within the kernel's tolerance): where every
  // sounding voice of both sits in the first half of its lane group and both tones' lane settings
  // agree, the lower tone's voices render in the second halves of the upper tone's groups, so that a
  // few voices per tone fill the lanes instead of leaving half of them empty. Rendering either
  // engine alone, or reading or changing a voice of either, ends the sharing.
  static void renderTones(ToneEngine& upper, ToneEngine& lower, const double* noise, double* upperOut, double* lowerOut,
                          int samples);
  double renderSample(double noise)
  {
    double out = 0.0;
    renderBlock(&noise, &out, 1);
    return out;
  }

  // Any thread: these change voices or the mono stack, so they are posted and carried out on the
  // audio thread before its next note operation or sample.
  void allNotesOff();
  void setHoldMode(std::int32_t mode);
  void setPolyphony(std::int32_t voices);
  void setAssignMode(std::int32_t mode);

  void setPitchBend(double bend);
  void setPressure(double pressure);
  void setTempo(double bpm);

  // Parameter application by index; upperIndex is the index in the upper tone's numbering.
  void applyToneParameter(std::int32_t index, std::int32_t upperIndex, double normalized);
  void applyPatchParameter(std::int32_t index, std::int32_t upperIndex, double normalized);

  // Fan-out setters (every voice).
  void setMasterTune(double cents);
  void setDynamicsSens(double sens);
  void setVcoKeyFollow(double v);
  void setVcoKeyFollowSel(int sel);
  void setVco1Mod(int mode);
  void setVco1Range(int range);
  void setVco1Wave(OscWaveform w);
  void setVco2Mod(int mode);
  void setVco2Range(int range);
  void setVco2Wave(OscWaveform w);
  void setVco2Fine(double cents);
  void setVcoMix(double v);
  void setHpfCutoff(double hz);
  void setVcfCutoff(double hz);
  void setVcfResonance(double r);
  void setVcfEnvSelect(int sel);
  void setVcfEnvPolarity(bool inverted);
  void setVcfEnvAmount(double percent);
  void setVcfLfoAmount(double octaves);
  void setVcfKeyFollow(double v);
  void setVcaLevel(double v);
  void setVcaLfoAmount(double v);
  void setVcoModLfo(double semitones);
  void setVcoModEnv1(double semitones);
  void setPulseWidth(double v);
  void setPwmAmount(double v);
  void setPwmSource(int source);
  void setPwmPolarity(bool inverted);
  void setCrossMod(double v);
  void setCrossModEnv1(double v);
  void setCrossModPolarity(bool inverted);
  void setVcoSync(int mode);
  void setOctaveShift(int octaves);
  void setUnisonDetune(double v);
  void setPortamento(double ms);
  void setBendRange(double semitones);
  void setVco1Bend(int mode);
  void setVco2Bend(int mode);
  void setAftertouchSens(double v);
  void setAftertouchMode(int mode);

  // LFO rate control.
  void setLfoRate(double hz);
  void setLfoRandomRate(double hz);
  void setLfoSync(bool on);
  void setLfoSyncDivision(std::int32_t division);
  void setLfo2Rate(double hz);
  void setLfo2Sync(bool on);
  void setLfo2SyncDivision(std::int32_t division);
  void setLfoWave(LfoWave wave);
  void setLfoDelay(double ms);

  // The voice kernel renders the sounding voices several at a time: eight per AVX-512 register,
  // four per AVX2 register, else one at a time (the default is the widest the processor has; a
  // width it cannot run falls back to the next narrower one). The kernel approximates the voice
  // within a stated tolerance of the reference path, the plain voice loop (Voice::renderSample) with
  // the exact formulas, which tests and benchmarks measure it against.
  void setLaneWidth(int width);
  int laneWidth() const { return mLaneWidth; }
  void setReferencePath(bool on);
  bool referencePath() const { return mReferencePath != 0; }

  // Written by the owner before the first prepare.
  void setLowerTone(bool lower) { mLowerTone = lower ? 1 : 0; }

  // The flag the renderer reads to decide whether the shared noise source runs.
  bool sharedNoiseNeeded() const { return mSharedNoiseNeeded.load(std::memory_order_relaxed) != 0; }

  // State for tests and tools.
  const Voice& voice(int i) const
  {
    settleLanes();
    return mVoices[static_cast<std::size_t>(i)];
  }
  Voice& voice(int i)
  {
    settleLanes();
    return mVoices[static_cast<std::size_t>(i)];
  }
  int voiceNote(int i) const { return mNote[static_cast<std::size_t>(i)]; }
  bool voiceKeyHeld(int i) const { return mKeyHeld[static_cast<std::size_t>(i)] != 0; }
  bool voiceSustained(int i) const { return mSustained[static_cast<std::size_t>(i)] != 0; }
  std::uint64_t voiceAge(int i) const { return mAge[static_cast<std::size_t>(i)]; }
  AssignMode assignMode() const { return mAssignMode; }
  HoldMode holdMode() const { return mHoldMode; }
  std::int32_t polyphony() const { return mPolyphony; }
  double unisonDetune() const { return mUnisonDetune; }
  int monoStackCount() const { return mMonoCount; }
  int lastMonoNote() const { return mLastMonoNote; }
  int activeVoiceCount() const;
  // Whether this engine's voices render in lane groups shared with the other tone.
  bool sharesLanes() const { return mGuest != nullptr || mHost != nullptr; }
  const Lfo& lfo() const { return mLfo; }
  const Lfo& lfo2() const { return mLfo2; }
  double sampleRate() const { return mSampleRate; }

private:
  void applyPendingRequests();
  void applyPending()
  {
    if (mPending.load(std::memory_order_relaxed))
      applyPendingRequests();
  }
  void renderAlone(const double* noise, double* out, int samples);
  void renderReference(const double* noise, double* out, int samples);
  void renderLanes(const double* noise, double* out, ToneEngine* guest, double* guestOut, int samples);
  void visitIdleVoices();
  void enterLanes();
  // Both LFOs over the block and a control period after it, and where they bend (added to breaks).
  void advanceLfos(int samples, double* lfo, double* lfo2, std::uint64_t* breaks);
  // The sum of lanes from .. to - 1 of the kernel's output through the output filter.
  void mixLanes(const double* sums, int width, int from, int to, double* out, int samples);
  void laneFellSilent(int i, const VoiceLaneState& state, int slot);
  bool canShareLanesWith(const ToneEngine& guest) const;
  void takeGuest(ToneEngine& guest);
  bool renderShared(ToneEngine& guest, const double* noise, double* out, double* guestOut, int samples);
  void voiceFellSilent(int i);
  // Hands the voices whose state the lanes hold back to the voices (before anything else reads or
  // changes a voice).
  void settleLanes() const
  {
#if defined(CV9_ENGINE_THREAD_CHECKS)
    checkRenderingThread();
#endif
    if (mLive != 0 || mGuest != nullptr || mHost != nullptr)
      settleLiveVoices();
  }
#if defined(CV9_ENGINE_THREAD_CHECKS)
  // Stops the program when another thread is inside renderBlock.
  void checkRenderingThread() const;
  std::atomic<std::thread::id> mRenderingThread{};
#endif
  void settleLiveVoices() const;
  void applyHoldMode(HoldMode mode);
  void applyAllNotesOff();

  void soloNoteOn(int note, double velocity);
  void unisonNoteOn(int note, double velocity);
  void stackNoteOn(int note, double velocity);
  void startStack(int note, double velocity, int count, double width);
  int findVoiceToSteal() const;
  int countHeldNotes() const;
  void setStackSize(int size);
  void releaseKey(int note, bool sustain);
  void bookkeep(int voice, int note, bool start);
  void removeFromMonoStack(int note);
  bool anyVoiceActive() const;
  void updateLfoRate();
  void updateLfo2Rate();
  template <typename F>
  void forEachVoice(F&& f)
  {
    settleLanes();
    for (Voice& v : mVoices)
      f(v);
  }

  // Mutable: reading a voice first takes its state back from the lanes.
  mutable std::array<Voice, kNumVoices> mVoices;
  mutable VoiceLaneStore mLanes{};
  // Voices whose per-sample state the lanes hold, each lane group's shared settings, and the groups
  // that voices entered since their last block.
  mutable std::uint32_t mLive = 0;
  // Lane groups shared by both tones (renderTones): on the host, the engine whose voices hold the
  // second half of its groups; on that guest, the host (its mLive then counts its voices there).
  mutable ToneEngine* mGuest = nullptr;
  mutable ToneEngine* mHost = nullptr;
  std::array<VoiceLaneConfig, kNumVoices> mGroupConfig{};
  std::uint32_t mFreshGroups = 0;
  VoiceLaneConstants mLaneConstants;
  // Both LFOs' values at the last sample rendered (where they bend is found across blocks, and a
  // control period in flight ends there).
  std::array<double, 2> mLastLfo{};
  std::uint8_t mLaneWidth = 1;
  std::uint8_t mReferencePath = 0;
  ToneOutputFilter mOutputFilter;
  Lfo mLfo;
  Lfo mLfo2;
  std::array<std::uint64_t, kNumVoices> mAge{};
  std::array<int, kNumVoices> mNote{};
  std::array<std::uint8_t, kNumVoices> mKeyHeld{};
  std::array<std::uint8_t, kNumVoices> mSustained{};
  // Voices the render loop visits: those started by this engine until their idle visit is done.
  std::uint32_t mVisit = 0;
  std::uint64_t mAgeCounter = 0;
  double mSampleRate = 48000.0;
  AssignMode mAssignMode = AssignMode::Poly1;
  double mUnisonDetune = 0.0;
  std::atomic<std::uint8_t> mSharedNoiseNeeded{0};
  HoldMode mHoldMode = HoldMode::Midi;
  std::uint8_t mPedalDown = 0;
  std::array<int, kMonoStackSize> mMonoNotes{};
  std::array<double, kMonoStackSize> mMonoVelocities{};
  int mMonoCount = 0;
  int mLastMonoNote = -1;
  std::int32_t mPolyphony = 8;

  double mTempo = 120.0;
  std::uint8_t mLfoSync = 0;
  std::int32_t mLfoDivision = 8;
  std::uint8_t mLfo2Sync = 0;
  std::int32_t mLfo2Division = 8;
  double mLfoFreeRate = 5.0;
  double mLfoRandomRate = 5.0;
  double mLfo2FreeRate = 1.0;

  std::uint8_t mLowerTone = 0;

  // Requests posted from other threads.
  std::atomic<bool> mPending{false};
  std::atomic<std::int32_t> mRequestedHold{-1};
  std::atomic<std::int32_t> mRequestedPolyphony{0};
  std::atomic<std::int32_t> mRequestedAssignMode{-1};
  std::atomic<bool> mRequestedAllNotesOff{false};
};

} // namespace cv9::dsp
