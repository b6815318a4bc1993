// Arpeggiator: held keys, patterns, step timing on a free or host grid, sample-exact events.
#include "fx/dsp/Arpeggiator.h"

#include "fx/dsp/FxMath.h"
#include "fx/dsp/NoteDivision.h"

#include <cmath>
#include <limits>

namespace cv9::dsp {

// Events past the capacity are discarded. A note-off is always written with channel 0 and velocity
// 0, whatever the caller passed.
void Arpeggiator::EventSink::emit(int offset, bool on, int note, int channel, double velocity)
{
  if (count >= capacity)
    return; // dropped: the block is full
  events[count++] = ArpEvent{offset, static_cast<uint8_t>(on ? 1 : 0), static_cast<uint8_t>(note),
                             static_cast<uint8_t>(on ? channel : 0), on ? velocity : 0.0};
}

// Forgets keys, steps and sounding notes without writing any note-off. Settings, tempo and the
// random state survive. Bumping mResetCount is how the caller learns it must release the notes
// already played.
void Arpeggiator::clearState()
{
  mHeldCount = 0;
  mArrivalCounter = 0;
  mKeyMask[0] = mKeyMask[1] = 0;
  mKeysDown = 0;
  mRunning = false;
  mRestartPending = false;
  mStepIndex = 0;
  mStepCounter = 0;
  mSamplesToNext = 0.0;
  mSoundingCount = 0;
  mResetCount.fetch_add(1, std::memory_order_acq_rel);
}

void Arpeggiator::prepare(double sampleRate)
{
  // A rate change also clears all state, so it bumps the reset counter too.
  mSampleRate = fx::rateOrDefault(sampleRate);
  clearState();
}

void Arpeggiator::reset() { clearState(); }

// The 128 keys sit in two 64-bit words. Note 70 is bit 6 (70 & 63) of word 1 (70 >> 6). The note
// must already be in 0..127.
bool Arpeggiator::keyDown(int note) const { return (mKeyMask[note >> 6] >> (note & 63)) & 1u; }

// mHeld stays sorted by pitch, so mPlayedOrder maps each position in arrival order to an index in
// mHeld. With C4 held at arrival 5 and E4 at arrival 2, mHeld is [C4, E4] and mPlayedOrder is [1,
// 0].
void Arpeggiator::rebuildPlayedOrder()
{
  for (int i = 0; i < mHeldCount; ++i)
    mPlayedOrder[i] = static_cast<uint8_t>(i);
  // Insertion sort by arrival number, oldest first.
  for (int i = 1; i < mHeldCount; ++i) {
    const uint8_t v = mPlayedOrder[i];
    int j = i - 1;
    while (j >= 0 && mHeld[mPlayedOrder[j]].arrival > mHeld[v].arrival) {
      mPlayedOrder[j + 1] = mPlayedOrder[j];
      --j;
    }
    mPlayedOrder[j + 1] = v;
  }
}

void Arpeggiator::removeHeld(int index)
{
  // Shifting down keeps the pitch order. mPlayedOrder is stale until rebuildPlayedOrder runs.
  for (int i = index; i + 1 < mHeldCount; ++i)
    mHeld[i] = mHeld[i + 1];
  --mHeldCount;
}

void Arpeggiator::noteOn(int note, double velocity, int channel)
{
  if (note < 0 || note > 127)
    return;
  // Under hold, the pattern counts as empty when no key is physically down; otherwise, when
  // nothing is held.
  const int downBefore = mKeysDown;
  const int before = mHold ? mKeysDown : mHeldCount;
  const int countBefore = mHeldCount;
  if (!keyDown(note)) {
    mKeyMask[note >> 6] |= uint64_t{1} << (note & 63);
    ++mKeysDown;
  }
  if (mHold && downBefore == 0)
    mHeldCount = 0; // a new chord replaces the latched one

  // Channel is clamped to 0..15 and velocity to 0..1. Every note-on takes a new arrival number, so
  // striking a held key again moves it to the end of the played order.
  const Held entry{static_cast<uint8_t>(note), static_cast<uint8_t>(std::clamp(channel, 0, 15)),
                   static_cast<float>(fx::clamp01(velocity)), static_cast<uint32_t>(mArrivalCounter++), 1};
  bool changed = false;
  int pos = 0;
  while (pos < mHeldCount && mHeld[pos].note < note)
    ++pos;
  // A repeated pitch overwrites its entry (velocity, channel, arrival, down), so each pitch
  // appears at most once.
  if (pos < mHeldCount && mHeld[pos].note == note) {
    mHeld[pos] = entry;
    changed = true;
  } else if (mHeldCount < kMaxHeld) {
    for (int i = mHeldCount; i > pos; --i)
      mHeld[i] = mHeld[i - 1];
    mHeld[pos] = entry;
    ++mHeldCount;
    changed = true;
  }
  if (changed)
    rebuildPlayedOrder();
  // The first key after the pattern was empty, including the first key of a new latched chord,
  // makes the next renderBlock restart at step 0, offset 0.
  if (before == 0 || countBefore == 0)
    mRestartPending = true;
}

void Arpeggiator::noteOff(int note)
{
  if (note < 0 || note > 127)
    return;
  if (keyDown(note)) {
    mKeyMask[note >> 6] &= ~(uint64_t{1} << (note & 63));
    mKeysDown = std::max(0, mKeysDown - 1);
  }
  for (int i = 0; i < mHeldCount; ++i) {
    if (mHeld[i].note != note)
      continue;
    // Under hold, a released key keeps playing and is only marked up. The setParam hold-off branch
    // later drops it.
    if (mHold) {
      mHeld[i].down = 0;
    } else {
      removeHeld(i);
      rebuildPlayedOrder();
    }
    break;
  }
}

// Ranges: mode 0..5, octaves 1..4, rate 0..11 indexing kNoteDivisionBeats, gate 0.05..1 of a step,
// swing 0.5..0.75 of a step pair. For example, x = 0.5 gives gate 0.525 and swing 0.625.
void Arpeggiator::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    mMode = static_cast<ArpMode>(fx::roundEnum(5.0 * x, 0, 5));
    break;
  case 1:
    mRange = fx::roundEnum(3.0 * x, 0, 3) + 1;
    break;
  case 2:
    mRate = fx::roundEnum(11.0 * x, 0, 11);
    break;
  case 3:
    mGate = 0.05 + 0.95 * x;
    break;
  case 4:
    mSwing = 0.5 + 0.25 * x;
    break;
  case 5: {
    const bool hold = x >= 0.5;
    if (mHold && !hold) {
      // Turning hold off drops the entries whose keys are already up. Walking backwards keeps
      // removals from skipping entries.
      for (int i = mHeldCount - 1; i >= 0; --i) {
        if (!mHeld[i].down)
          removeHeld(i);
      }
      rebuildPlayedOrder();
    }
    mHold = hold;
    break;
  }
  default:
    break;
  }
}

void Arpeggiator::setTempo(double bpm)
{
  // Non-positive and NaN tempos are ignored, because NaN > 0 is false.
  if (bpm > 0.0)
    mTempo = bpm;
}

// Counts the steps before the pattern repeats. UpDown does not repeat its ends: 3 notes over 1
// octave give 2*3-2 = 4 steps (0, 1, 2, 1). A single note gives max(1, 0) = 1.
int Arpeggiator::cycleLength() const
{
  if (mHeldCount == 0)
    return 0;
  if (mMode == ArpMode::Chord)
    return mRange;
  const int total = mHeldCount * mRange;
  if (mMode == ArpMode::UpDown)
    return std::max(1, 2 * total - 2);
  return total;
}

// Writes the notes of one step and returns their count. Notes above 127 are dropped, so the count
// can be 0. The caller must ensure mHeldCount > 0.
int Arpeggiator::notesOfStep(int step, StepNote* out)
{
  const int count = mHeldCount;
  const int total = count * mRange;
  if (mMode == ArpMode::Chord) {
    const int shift = 12 * (step % mRange);
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const int note = mHeld[i].note + shift;
      if (note <= 127)
        out[n++] = StepNote{note, i};
    }
    return n;
  }

  int octave = 0, index = 0;
  switch (mMode) {
  case ArpMode::Down: {
    const int s = step % total;
    octave = mRange - 1 - s / count;
    index = count - 1 - s % count;
    break;
  }
  case ArpMode::UpDown: {
    // Folds the second half back. With total 3, s = 3 gives f = 6-3-2 = 1.
    const int s = step % cycleLength();
    const int f = s < total ? s : 2 * total - s - 2;
    octave = f / count;
    index = f % count;
    break;
  }
  case ArpMode::Random: {
    // Xorshift (13, 17, 5): each call advances mRandom, so Random ignores the step number.
    mRandom ^= mRandom << 13;
    mRandom ^= mRandom >> 17;
    mRandom ^= mRandom << 5;
    const int r = static_cast<int>(mRandom % static_cast<uint32_t>(total));
    octave = r / count;
    index = r % count;
    break;
  }
  default: { // Up and Played
    const int s = step % total;
    octave = s / count;
    index = s % count;
    break;
  }
  }
  index = std::clamp(index, 0, count - 1);
  if (mMode == ArpMode::Played)
    index = mPlayedOrder[index];
  const int note = mHeld[index].note + 12 * octave;
  if (note > 127)
    return 0;
  out[0] = StepNote{note, index};
  return 1;
}

double Arpeggiator::stepLength(double hostBeats, bool transportRunning) const
{
  const double b = kNoteDivisionBeats[mRate];
  const double samplesPerBeat = 60.0 / bpm() * mSampleRate;
  if (!transportRunning) {
    const double w = (mStepCounter % 2 == 0) ? mSwing : 1.0 - mSwing;
    return 2.0 * w * b * samplesPerBeat;
  }
  // On the host grid, pairs start at multiples of 2b beats and the swung boundary sits at the
  // swing fraction of a pair. With pair 1, swing 0.6 and host at 2.3 beats, the boundary is 2.6,
  // so 0.3 beats = 7200 samples. At 2.6 exactly, the next boundary is 3.0.
  const double pair = 2.0 * b;
  // A position a rounding error short of a pair boundary counts as on it, so the step is not
  // followed by a one-sample step to the boundary.
  const double k = std::floor((hostBeats + 1e-6) / pair);
  double boundary = pair * mSwing + pair * k;
  if (boundary <= hostBeats + 1e-6)
    boundary = pair + pair * k;
  const double d = (boundary - hostBeats) * mSampleRate * 60.0 / bpm();
  return d > 0.0 ? d : b * samplesPerBeat;
}

void Arpeggiator::triggerStep(int offset, double hostBeats, bool transportRunning, EventSink& sink)
{
  // Tied notes from the last step are pulled out of mSounding; they end around this step's
  // note-ons.
  uint8_t pending[kMaxSounding];
  int pendingCount = 0;
  int keep = 0;
  for (int i = 0; i < mSoundingCount; ++i) {
    if (mSounding[i].tie)
      pending[pendingCount++] = mSounding[i].note;
    else
      mSounding[keep++] = mSounding[i];
  }
  mSoundingCount = keep;

  const int length = cycleLength();
  // With nothing held, ties end and stepping stops; only a later noteOn restarts it. Untied notes
  // still run out their own gate time.
  if (length == 0) {
    for (int i = 0; i < pendingCount; ++i)
      sink.emit(offset, false, pending[i], 0, 0.0);
    mRunning = false;
    return;
  }

  StepNote notes[kMaxHeld];
  int noteCount = 0;
  // Steps that yield no notes are skipped, up to one whole cycle. The index advances either way.
  for (int tries = 0; tries < length && noteCount == 0; ++tries) {
    noteCount = notesOfStep(mStepIndex, notes);
    mStepIndex = (mStepIndex + 1) % length;
  }

  const double d = stepLength(hostBeats, transportRunning);
  ++mStepCounter;
  // At least one sample, so the event loop in renderBlock always moves forward.
  mSamplesToNext = std::max(1.0, d);
  const double gateLength = std::max(1.0, mGate * mSamplesToNext);
  const bool tie = mGate >= 0.995;

  // Tied notes struck again end first, so the new note-on follows its own note-off.
  for (int i = 0; i < pendingCount;) {
    bool struck = false;
    for (int k = 0; k < noteCount; ++k)
      struck = struck || notes[k].note == pending[i];
    if (struck) {
      sink.emit(offset, false, pending[i], 0, 0.0);
      pending[i] = pending[--pendingCount];
    } else {
      ++i;
    }
  }

  for (int k = 0; k < noteCount; ++k) {
    const int note = notes[k].note;
    // A note still sounding from an earlier untied step ends first, so on/off pairs of one pitch
    // never overlap.
    for (int i = mSoundingCount - 1; i >= 0; --i) {
      if (mSounding[i].note == note) {
        sink.emit(offset, false, note, 0, 0.0);
        for (int j = i; j + 1 < mSoundingCount; ++j)
          mSounding[j] = mSounding[j + 1];
        --mSoundingCount;
      }
    }
    const Held& key = mHeld[notes[k].heldIndex];
    sink.emit(offset, true, note, key.channel, key.velocity);
    // When mSounding is full, the note-on is still written but its note-off is never scheduled.
    if (mSoundingCount < kMaxSounding)
      mSounding[mSoundingCount++] =
          Sounding{static_cast<uint8_t>(note), static_cast<uint8_t>(tie ? 1 : 0), tie ? 0.0 : gateLength};
  }

  // The other tied notes end after the new note-ons: legato.
  for (int i = 0; i < pendingCount; ++i)
    sink.emit(offset, false, pending[i], 0, 0.0);
}

// Jumps from event to event: each iteration goes to the nearest untied note-off or the next step
// and writes events at that sample offset. The remainder up to n is subtracted from the counters
// and carried into the next block. Event offsets never decrease.
int Arpeggiator::renderBlock(int n, ArpEvent* events, int capacity, double hostPositionBeats, bool transportRunning)
{
  if (events == nullptr || capacity < 1 || n < 1)
    return 0;
  EventSink sink{events, capacity, 0};

  if (mRestartPending) {
    mRunning = true;
    mRestartPending = false;
    mStepIndex = 0;
    mStepCounter = 0;
    mSamplesToNext = 0.0;
  }

  // An event's host beat is the block start plus e samples times beats per sample.
  const double beatsPerSample = bpm() / 60.0 / mSampleRate;
  double t = 0.0;
  for (int iteration = 0; iteration < n + 136; ++iteration) {
    double next = std::numeric_limits<double>::infinity();
    for (int i = 0; i < mSoundingCount; ++i) {
      if (!mSounding[i].tie)
        next = std::min(next, mSounding[i].remaining);
    }
    if (mRunning)
      next = std::min(next, mSamplesToNext);
    const double e = t + next;

    const double advance = e >= n ? n - t : next;
    if (mRunning)
      mSamplesToNext -= advance;
    for (int i = 0; i < mSoundingCount; ++i) {
      if (!mSounding[i].tie)
        mSounding[i].remaining -= advance;
    }
    if (e >= n)
      break;

    // An event time a rounding error short of a whole sample belongs to that sample.
    const int offset = std::clamp(static_cast<int>(e + 1e-9), 0, n - 1);
    bool released = false;
    for (int i = mSoundingCount - 1; i >= 0; --i) {
      if (!mSounding[i].tie && mSounding[i].remaining <= 1e-9) {
        sink.emit(offset, false, mSounding[i].note, 0, 0.0);
        for (int j = i; j + 1 < mSoundingCount; ++j)
          mSounding[j] = mSounding[j + 1];
        --mSoundingCount;
        released = true;
      }
    }

    if (mRunning && mSamplesToNext <= 1e-9)
      triggerStep(offset, hostPositionBeats + e * beatsPerSample, transportRunning, sink);
    else if (!released)
      break;
    t = e;
  }
  return sink.count;
}

} // namespace cv9::dsp
