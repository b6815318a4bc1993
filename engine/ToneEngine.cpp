// Voice allocation, hold and pedal handling, rendering and LFO rate control of a tone engine.
#include "engine/ToneEngine.h"

#include "engine/CpuFeatures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cv9::dsp {

namespace {

// Fractional part in [0, 1), also for negative x.
double frac(double x) { return x - std::floor(x); }

// The most samples between the kernel's exact control updates: about 170 us, and at least 16 at low
// rates. This only caps a period: how fast and how curved the values move sets each one's length.
int controlPeriod(double rate) { return std::clamp(static_cast<int>(std::lround(rate / 6000.0)), 16, 64); }

} // namespace

// Places voice i of an n-voice stack in [-1, 1]. It uses fixed tables for 2, 4 and 8 voices and
// even spacing otherwise (n = 3 gives -1, 0, 1). A single voice or an out-of-range index gives 0.
double unisonSpread(int n, int i)
{
  static constexpr double k2[2] = {-1.0, 1.0};
  static constexpr double k4[4] = {-1.0, -0.55, 0.55, 1.0};
  static constexpr double k8[8] = {-1.0, -0.78, -0.55, -0.32, 0.32, 0.55, 0.78, 1.0};
  if (n <= 1 || i < 0 || i >= n)
    return 0.0;
  if (n == 2)
    return k2[i];
  if (n == 4)
    return k4[i];
  if (n == 8)
    return k8[i];
  return 2.0 * i / (n - 1) - 1.0;
}

std::int32_t polyphonyFromChoice(double v)
{
  // Rounds to the nearest choice: 2.4 gives 16 voices, while 0 and anything outside 1 to 4 give 8.
  switch (static_cast<int>(v + 0.5)) {
  case 1:
    return 12;
  case 2:
    return 16;
  case 3:
    return 20;
  case 4:
    return 24;
  default:
    return 8;
  }
}

ToneEngine::ToneEngine()
{
  setLaneWidth(8);
  mNote.fill(-1);
  updateLfoRate();
  updateLfo2Rate();
}

void ToneEngine::prepare(double sampleRate, int oversampling)
{
  settleLanes();
  mSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
  for (int i = 0; i < kNumVoices; ++i) {
    Voice& v = mVoices[static_cast<std::size_t>(i)];
    v.prepare(mSampleRate, oversampling);
    // With mLowerTone set, the seeds start at 32, so its voices draw different seeds from an
    // engine without it.
    v.seedDrift(mLowerTone ? i + 32 : i);
    // The offsets come from fractional parts of fixed multiples; the first lies in [0, 1) and the
    // second in [-1.5, 1.5).
    if (mLowerTone)
      v.setStartOffsets(true, frac((i + 1) * 0.6180339887498949),
                        (2.0 * frac((i + 1) * 0.7548776662466927 + 0.123) - 1.0) * 1.5);
  }
  mVoices[0].laneConstants(mLaneConstants);
  // The period from the rate replaces whatever voice 0 reported: 48000 gives 8, which is raised to
  // 16; 192000 gives 32; 384000 gives 64.
  mLaneConstants.controlPeriod = controlPeriod(mSampleRate);
  mOutputFilter.design(mSampleRate);
  mLfo.prepare(mSampleRate);
  mLfo2.prepare(mSampleRate);
  mLfo2.wave = LfoWave::Triangle;
  reset();
}

void ToneEngine::reset()
{
  settleLanes();
  for (int i = 0; i < kNumVoices; ++i) {
    Voice& v = mVoices[static_cast<std::size_t>(i)];
    v.reset();
    // Voice 0 keeps phase 0, and the others start from spread phases frac(i * constant).
    if (i > 0)
      v.setOscillatorPhases(frac(i * 0.41421356237309515));
  }
  // Every lane slot holds a voice's state (silent ones too), so the lanes of a group without a voice
  // compute on ordinary values.
  for (int i = 0; i < kNumVoices; ++i)
    mVoices[static_cast<std::size_t>(i)].toLanes(mLanes.state, i);
  mFreshGroups = 0;
  mOutputFilter.reset();
  mLfo.reset();
  mLfo2.reset();
  mLastLfo = {};
  mAge.fill(0);
  mNote.fill(-1);
  mKeyHeld.fill(0);
  mSustained.fill(0);
  mVisit = 0;
  mAgeCounter = 0;
  mPedalDown = 0;
  mMonoCount = 0;
  mLastMonoNote = -1;
}

// ---- Requests from other threads ----

void ToneEngine::allNotesOff()
{
  // The request value is stored before mPending, in release order, so the thread that applies
  // requests sees the value once it sees the flag.
  mRequestedAllNotesOff.store(true, std::memory_order_release);
  mPending.store(true, std::memory_order_release);
}

void ToneEngine::setHoldMode(std::int32_t mode)
{
  // Hold requests are clamped to 0..2 because -1 means none is pending.
  mRequestedHold.store(std::clamp(mode, 0, 2), std::memory_order_release);
  mPending.store(true, std::memory_order_release);
}

void ToneEngine::setPolyphony(std::int32_t voices)
{
  // 0 means none is pending, so requests are raised to at least 1 and capped at kNumVoices.
  mRequestedPolyphony.store(voices <= 0 ? 1 : std::min(voices, kNumVoices), std::memory_order_release);
  mPending.store(true, std::memory_order_release);
}

void ToneEngine::setAssignMode(std::int32_t mode)
{
  // Modes 0, 1, 2 and 4 pass through; any other value becomes 3.
  const std::int32_t m = (mode == 0 || mode == 1 || mode == 2 || mode == 4) ? mode : 3;
  mRequestedAssignMode.store(m, std::memory_order_release);
  mPending.store(true, std::memory_order_release);
}

void ToneEngine::applyPendingRequests()
{
  settleLanes();
  // The flag is cleared before the requests are taken, so a request stored meanwhile raises it
  // again and is applied on the next pass. All-notes-off is applied before the hold change.
  mPending.store(false, std::memory_order_relaxed);
  if (mRequestedAllNotesOff.exchange(false, std::memory_order_acq_rel))
    applyAllNotesOff();
  const std::int32_t hold = mRequestedHold.exchange(-1, std::memory_order_acq_rel);
  if (hold >= 0)
    applyHoldMode(static_cast<HoldMode>(hold));
  const std::int32_t poly = mRequestedPolyphony.exchange(0, std::memory_order_acq_rel);
  if (poly > 0)
    mPolyphony = poly;
  const std::int32_t assign = mRequestedAssignMode.exchange(-1, std::memory_order_acq_rel);
  if (assign >= 0)
    mAssignMode = static_cast<AssignMode>(assign);
}

void ToneEngine::applyAllNotesOff()
{
  for (int i = 0; i < kNumVoices; ++i) {
    if (mKeyHeld[i] || mSustained[i])
      mVoices[i].noteOff();
    mKeyHeld[i] = 0;
    mSustained[i] = 0;
  }
  mPedalDown = 0;
  mMonoCount = 0;
  mLastMonoNote = -1;
}

// Leaving On releases everything; any other change drops the pedal and releases only the voices it
// kept.
void ToneEngine::applyHoldMode(HoldMode mode)
{
  if (mode == mHoldMode)
    return;
  const bool leavingOn = mHoldMode == HoldMode::On;
  mHoldMode = mode;
  if (leavingOn) {
    applyAllNotesOff();
    return;
  }
  mPedalDown = 0;
  for (int i = 0; i < kNumVoices; ++i) {
    if (mSustained[i]) {
      mVoices[i].noteOff();
      mSustained[i] = 0;
    }
  }
}

// ---- Notes ----

bool ToneEngine::anyVoiceActive() const
{
  for (const Voice& v : mVoices)
    if (v.active())
      return true;
  return false;
}

int ToneEngine::activeVoiceCount() const
{
  int n = 0;
  for (const Voice& v : mVoices)
    n += v.active() ? 1 : 0;
  return n;
}

void ToneEngine::bookkeep(int voice, int note, bool start)
{
  mNote[voice] = note;
  if (start) {
    mKeyHeld[voice] = 1;
    mSustained[voice] = 0;
  }
  // The counter gives every noteOn a newer age, which stealing and stack trimming compare.
  mAge[voice] = ++mAgeCounter;
}

// Within the polyphony limit, this picks the first inactive voice, else the oldest voice whose key
// is up, else the oldest voice.
int ToneEngine::findVoiceToSteal() const
{
  const int limit = std::min(mPolyphony, kNumVoices);
  if (limit <= 0)
    return 0;
  for (int i = 0; i < limit; ++i)
    if (!mVoices[i].active())
      return i;
  int best = -1;
  for (int i = 0; i < limit; ++i)
    if (!mKeyHeld[i] && (best < 0 || mAge[i] < mAge[best]))
      best = i;
  if (best >= 0)
    return best;
  best = 0;
  for (int i = 1; i < limit; ++i)
    if (mAge[i] < mAge[best])
      best = i;
  return best;
}

// Counts distinct notes among key-held voices, so voices holding 60, 60 and 64 count as 2.
int ToneEngine::countHeldNotes() const
{
  int count = 0;
  for (int i = 0; i < kNumVoices; ++i) {
    if (!mKeyHeld[i])
      continue;
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j)
      seen = mKeyHeld[j] && mNote[j] == mNote[i];
    count += seen ? 0 : 1;
  }
  return count;
}

void ToneEngine::noteOn(int note, double velocity)
{
  applyPending();
  settleLanes();
  // Synced LFOs restart only on a note played while no voice is active.
  if ((mLfoSync || mLfo2Sync) && !anyVoiceActive()) {
    if (mLfoSync)
      mLfo.reseed();
    if (mLfo2Sync)
      mLfo2.reseed();
  }
  switch (mAssignMode) {
  case AssignMode::Solo:
  case AssignMode::Unison1: {
    bool found = false;
    for (int i = 0; i < mMonoCount; ++i) {
      if (mMonoNotes[i] == note) {
        mMonoVelocities[i] = velocity;
        found = true;
        break;
      }
    }
    // A repeated note only updates its velocity; when the stack is full, a new note still plays
    // but is not stacked.
    if (!found && mMonoCount < kMonoStackSize) {
      mMonoNotes[mMonoCount] = note;
      mMonoVelocities[mMonoCount] = velocity;
      ++mMonoCount;
    }
    mLastMonoNote = note;
    if (mAssignMode == AssignMode::Solo)
      soloNoteOn(note, velocity);
    else
      unisonNoteOn(note, velocity);
    break;
  }
  case AssignMode::Unison2:
  case AssignMode::Poly2:
    stackNoteOn(note, velocity);
    break;
  default: {
    int v = -1;
    // An active voice on the same note is retriggered before any stealing.
    for (int i = 0; i < kNumVoices && v < 0; ++i)
      if (mVoices[i].active() && mNote[i] == note)
        v = i;
    if (v < 0)
      v = findVoiceToSteal();
    Voice& voice = mVoices[v];
    voice.setStackDetune(0.0);
    voice.setStackDrift(0.0);
    voice.noteOn(note, velocity, false);
    mVisit |= 1u << v;
    bookkeep(v, note, true);
    break;
  }
  }
}

void ToneEngine::soloNoteOn(int note, double velocity)
{
  for (int i = 1; i < kNumVoices; ++i) {
    if (mKeyHeld[i]) {
      mVoices[i].noteOff();
      mKeyHeld[i] = 0;
    }
  }
  Voice& v = mVoices[0];
  v.setStackDetune(0.0);
  v.setStackDrift(0.0);
  // noteOn's last argument is true only while voice 0's key is still held.
  v.noteOn(note, velocity, mKeyHeld[0] != 0);
  mVisit |= 1u;
  bookkeep(0, note, true);
}

void ToneEngine::unisonNoteOn(int note, double velocity)
{
  bool anyHeld = false;
  for (int i = 0; i < kNumVoices; ++i) {
    if (mKeyHeld[i]) {
      anyHeld = true;
      // With keys held, every held voice is restarted on the new note with true as noteOn's last
      // argument and keeps its held and sustained flags. A new stack starts only when none are
      // held.
      mVoices[i].noteOn(note, velocity, true);
      mVisit |= 1u << i;
      bookkeep(i, note, false);
    }
  }
  if (!anyHeld)
    startStack(note, velocity, std::min(mPolyphony, 24), 53.0);
}

void ToneEngine::stackNoteOn(int note, double velocity)
{
  bool heldAlready = false;
  for (int i = 0; i < kNumVoices; ++i)
    heldAlready = heldAlready || (mKeyHeld[i] && mNote[i] == note);
  const int d = countHeldNotes() + (heldAlready ? 0 : 1);
  const int p = mPolyphony;
  int f = 1;
  if (mAssignMode == AssignMode::Unison2) {
    // Unison2 splits the polyphony among held notes: p 16 with d 3 gives 4 voices each. Poly2
    // gives 4 voices per note while 4 * d fits in p, else 1, so p 16 with d 5 gives 1.
    if (d <= 1)
      f = p;
    else if (d == 2)
      f = p / 2;
    else if (d <= 4)
      f = p / 4;
    else if (d <= 8)
      f = p / 8;
    else
      f = 1;
  } else {
    f = 4 * d <= p ? 4 : 1;
  }
  f = std::max(1, std::min({f, p, 24}));
  // A retriggered note first releases its old voices, so they are not counted against the new
  // stack.
  if (heldAlready) {
    for (int i = 0; i < kNumVoices; ++i) {
      if (mKeyHeld[i] && mNote[i] == note) {
        mVoices[i].noteOff();
        mKeyHeld[i] = 0;
      }
    }
  }
  // Trims every other held note to f voices, oldest first, before the new stack steals its voices.
  setStackSize(f);
  startStack(note, velocity, f, mAssignMode == AssignMode::Unison2 ? 53.0 : 12.0);
}

void ToneEngine::startStack(int note, double velocity, int count, double width)
{
  count = std::max(1, count);
  // Drift goes only to the 53-wide stacks, not to the 12-wide Poly2 ones.
  const double drift = width >= 52.5 ? 3.0 : 0.0;
  for (int i = 0; i < count; ++i) {
    const int v = findVoiceToSteal();
    Voice& voice = mVoices[v];
    // Detune is position times mUnisonDetune times width, so a 4-voice stack sits at -1, -0.55,
    // 0.55 and 1 times that product.
    voice.setStackDetune(unisonSpread(count, i) * mUnisonDetune * width);
    voice.setStackDrift(drift);
    voice.noteOn(note, velocity, false);
    mVisit |= 1u << v;
    bookkeep(v, note, true);
  }
}

void ToneEngine::setStackSize(int size)
{
  const int limit = std::max(1, size);
  for (int i = 0; i < kNumVoices; ++i) {
    if (!mKeyHeld[i])
      continue;
    const int note = mNote[i];
    bool earlier = false;
    // Each note is handled once, at its lowest-index held voice.
    for (int j = 0; j < i && !earlier; ++j)
      earlier = mKeyHeld[j] && mNote[j] == note;
    if (earlier)
      continue;
    for (;;) {
      int count = 0;
      int oldest = -1;
      for (int j = 0; j < kNumVoices; ++j) {
        if (mKeyHeld[j] && mNote[j] == note) {
          ++count;
          if (oldest < 0 || mAge[j] < mAge[oldest])
            oldest = j;
        }
      }
      if (count <= limit)
        break;
      // Releases the note's oldest voice until at most limit voices remain.
      mVoices[oldest].noteOff();
      mKeyHeld[oldest] = 0;
    }
  }
}

void ToneEngine::releaseKey(int note, bool sustain)
{
  for (int i = 0; i < kNumVoices; ++i) {
    if (!mKeyHeld[i] || mNote[i] != note)
      continue;
    mKeyHeld[i] = 0;
    // With the pedal down, the key is marked sustained instead of released, and noteOff waits for
    // pedal up or a hold change.
    if (sustain)
      mSustained[i] = 1;
    else
      mVoices[i].noteOff();
  }
}

void ToneEngine::removeFromMonoStack(int note)
{
  const int count = std::clamp(mMonoCount, 0, kMonoStackSize);
  for (int i = 0; i < count; ++i) {
    if (mMonoNotes[i] == note) {
      // Removal swaps in the last entry, so stack order is lost; the note chosen next is the
      // lowest pitch, not the most recent.
      mMonoNotes[i] = mMonoNotes[count - 1];
      mMonoVelocities[i] = mMonoVelocities[count - 1];
      mMonoCount = count - 1;
      return;
    }
  }
}

void ToneEngine::noteOff(int note)
{
  applyPending();
  settleLanes();
  // In hold mode On, key releases are ignored; notes end only through all-notes-off or a hold
  // change.
  if (mHoldMode == HoldMode::On)
    return;
  const bool sustain = mHoldMode == HoldMode::Midi && mPedalDown;
  if (mAssignMode != AssignMode::Solo && mAssignMode != AssignMode::Unison1) {
    // A note held in a mono mode may be released after a switch to a poly mode.
    removeFromMonoStack(note);
    if (mMonoCount == 0)
      mLastMonoNote = -1;
    releaseKey(note, sustain);
    return;
  }
  removeFromMonoStack(note);
  // A mono key that is not the sounding one just leaves the stack, apart from any voices it
  // started in a poly mode.
  if (note != mLastMonoNote) {
    // Voices started for this key in a poly mode before a switch to this mode.
    releaseKey(note, sustain);
    return;
  }
  if (mMonoCount > 0) {
    // Releasing the sounding mono key falls back to the lowest remaining stacked note, played with
    // its stored velocity.
    int lowest = 0;
    for (int i = 1; i < mMonoCount; ++i)
      if (mMonoNotes[i] < mMonoNotes[lowest])
        lowest = i;
    const int next = mMonoNotes[lowest];
    const double velocity = mMonoVelocities[lowest];
    mLastMonoNote = next;
    if (mAssignMode == AssignMode::Solo)
      soloNoteOn(next, velocity);
    else
      unisonNoteOn(next, velocity);
    return;
  }
  mLastMonoNote = -1;
  releaseKey(note, sustain);
}

void ToneEngine::setSustainPedal(bool down)
{
  applyPending();
  settleLanes();
  mPedalDown = down ? 1 : 0;
  // Pedal down only sets the flag; pedal up releases every voice the pedal kept.
  if (down)
    return;
  for (int i = 0; i < kNumVoices; ++i) {
    if (mSustained[i]) {
      mVoices[i].noteOff();
      mSustained[i] = 0;
    }
  }
}

// ---- Performance controls and LFO rates ----

void ToneEngine::setPitchBend(double bend)
{
  const double b = std::clamp(bend, -1.0, 1.0);
  forEachVoice([b](Voice& v) { v.setPitchBend(b); });
}

void ToneEngine::setPressure(double pressure)
{
  forEachVoice([pressure](Voice& v) { v.setPressure(pressure); });
}

void ToneEngine::setTempo(double bpm)
{
  // Non-positive tempos and changes under 1e-6 bpm are ignored.
  if (bpm <= 0.0 || std::fabs(bpm - mTempo) < 1e-6)
    return;
  mTempo = bpm;
  if (mLfoSync)
    updateLfoRate();
  if (mLfo2Sync)
    updateLfo2Rate();
}

void ToneEngine::updateLfoRate()
{
  if (mLfoSync) {
    // The rate is beats per second over beats per cycle: 120 bpm with a 1-beat division gives 2
    // Hz, and with 4 beats 0.5 Hz. In sync, the random wave's rate follows the same value.
    const double rate = (mTempo > 0.0 ? mTempo : 120.0) / 60.0 / kTempoSyncBeats[std::clamp(mLfoDivision, 0, 21)];
    mLfo.setRate(rate);
    mLfo.setRandomRate(rate);
  } else {
    mLfo.setRate(mLfoFreeRate);
    mLfo.setRandomRate(mLfoRandomRate);
  }
}

void ToneEngine::updateLfo2Rate()
{
  const double rate = mLfo2Sync
                          ? (mTempo > 0.0 ? mTempo : 120.0) / 60.0 / kTempoSyncBeats[std::clamp(mLfo2Division, 0, 21)]
                          : mLfo2FreeRate;
  mLfo2.setRate(rate);
}

void ToneEngine::setLfoRate(double hz)
{
  mLfoFreeRate = hz;
  updateLfoRate();
}

void ToneEngine::setLfoRandomRate(double hz)
{
  mLfoRandomRate = hz;
  updateLfoRate();
}

void ToneEngine::setLfoSync(bool on)
{
  const std::uint8_t s = on ? 1 : 0;
  if (s == mLfoSync)
    return;
  mLfoSync = s;
  updateLfoRate();
}

void ToneEngine::setLfoSyncDivision(std::int32_t division)
{
  const std::int32_t previous = mLfoDivision;
  // The division is stored even when unsynced, so turning sync on later uses it; a synced change
  // reseeds only when the division actually changed.
  mLfoDivision = division;
  if (!mLfoSync)
    return;
  updateLfoRate();
  if (division != previous)
    mLfo.reseed();
}

void ToneEngine::setLfo2Rate(double hz)
{
  mLfo2FreeRate = hz;
  updateLfo2Rate();
}

void ToneEngine::setLfo2Sync(bool on)
{
  const std::uint8_t s = on ? 1 : 0;
  if (s == mLfo2Sync)
    return;
  mLfo2Sync = s;
  updateLfo2Rate();
}

void ToneEngine::setLfo2SyncDivision(std::int32_t division)
{
  const std::int32_t previous = mLfo2Division;
  mLfo2Division = division;
  if (!mLfo2Sync)
    return;
  updateLfo2Rate();
  if (division != previous)
    mLfo2.reseed();
}

// Only the first LFO's wave is settable here; LFO2 stays on the triangle set in prepare.
void ToneEngine::setLfoWave(LfoWave wave) { mLfo.wave = wave; }

void ToneEngine::setLfoDelay(double ms)
{
  forEachVoice([ms](Voice& v) { v.lfoFade().setDelay(ms); });
}

} // namespace cv9::dsp
