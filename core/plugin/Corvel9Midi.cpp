// MIDI input on the audio thread: thru, the sorted note queue, performance controllers, host
// SysEx, and the routing of notes and arpeggiator events to the two tones by key mode.
#include "core/plugin/Corvel9Core.h"

#include <algorithm>
#include <cstring>

#include "params/ParamIndex.h"
#include "core/plugin/PerfVolumeCurve.h"

namespace cv9 {

namespace {
// Values 0 to 2 are named here. Dual (3) and any other value fall to the default branch in
// RouteNoteOn, which plays both engines.
enum KeyMode {
  kKeyWhole = 0,
  kKeySplit2 = 1,
  kKeySplit1 = 2
  // 3 Dual, and any other value
};
} // namespace

void Corvel9Core::ProcessMidiMsg(const iplug::IMidiMsg& msg)
{
  // Every message is echoed to the output first, system messages included, before any filtering.
  mPlug.SendMidiMsg(msg);
  // System messages (0xF0 and up) and bytes without a status bit go no further than the thru.
  if (msg.mStatus >= 0xF0 || msg.mStatus < 0x80)
    return;

  switch (msg.StatusMsg()) {
  case iplug::IMidiMsg::kNoteOff:
  case iplug::IMidiMsg::kNoteOn:
    // Notes are queued rather than played, so DrainMidiEvents can play each one at its own sample
    // offset.
    mMidiQueue.Add(msg);
    break;
  case iplug::IMidiMsg::kPitchWheel: {
    // This joins the 14-bit bend (mData2 high, mData1 low) centred on zero. For example, 64/0
    // gives 0, 0/0 gives -1, and 127/127 gives 8191/8192, just under 1.
    const double bend = ((msg.mData2 - 64) * 128 + msg.mData1) / 8192.0;
    mPitchBend.store(bend, std::memory_order_relaxed);
    mUpperEngine.setPitchBend(bend);
    mLowerEngine.setPitchBend(bend);
    break;
  }
  case iplug::IMidiMsg::kChannelAftertouch:
    mPressure.store(msg.mData1 / 127.0, std::memory_order_relaxed);
    ApplyModulation();
    break;
  case iplug::IMidiMsg::kControlChange: {
    const int cc = msg.mData1;
    const double v = msg.mData2 / 127.0;
    // A mapped controller loses its built-in meaning here; ProcessCcMapping below still gets it.
    if (!mCcMap.IsMapped(cc)) {
      if (cc == 1) {
        mModWheel.store(v, std::memory_order_relaxed);
        ApplyModulation();
      } else if (cc == 7) {
        // The curve takes the 0 to 127 scale. Its gain becomes the smoother's target, so the audio
        // glides to the new level.
        const double volume = std::clamp(v, 0.0, 1.0);
        mPerfVolume.store(volume, std::memory_order_relaxed);
        mPerfVolumeGain = PerfVolumeCurve(127.0 * volume);
        mPerfVolumeSmoother.target.store(mPerfVolumeGain, std::memory_order_relaxed);
      } else if (cc == 31) {
        // Controller 31 sets the upper patch's bend range as value/100 capped at 1 (50 gives 0.5,
        // 110 gives 1.0). It is queued for the idle tick to apply on the UI thread.
        mks::ParamChange change;
        change.paramIndex = kUpperPatchBase + kPatchBendRange;
        change.normalizedValue = std::min(msg.mData2 / 100.0, 1.0);
        mBendRangeQueue.Push(change);
      } else if (cc == 64) {
        // The pedal acts only when the upper patch's hold mode is Midi. The 0.5 threshold makes 64
        // (0.504) down and 63 (0.496) up.
        if (Plain(kUpperPatchBase + kPatchHold) == static_cast<double>(dsp::HoldMode::Midi)) {
          mUpperEngine.setSustainPedal(v >= 0.5);
          mLowerEngine.setSustainPedal(v >= 0.5);
        }
      }
    }
    // Channel-mode messages are above the mappable range, so they always act.
    if (cc >= 123 && cc <= 127) {
      // A reset also clears the arpeggiator, when there is one, so it cannot go on to start notes
      // after all notes are off.
      if (dsp::Arpeggiator* arp = mRack.findArpeggiator())
        arp->reset();
      mUpperEngine.allNotesOff();
      mLowerEngine.allNotesOff();
    }
    // Every controller reaches the mapping, mapped or not, channel-mode messages included.
    ProcessCcMapping(cc, msg.mData2);
    break;
  }
  default:
    break;
  }
}

void Corvel9Core::ProcessSysEx(const iplug::ISysEx& msg)
{
  // A message is accepted only if it starts with 0xF0 and its size is within the host SysEx
  // bounds; the copy below relies on that size check.
  if (!msg.mData || msg.mSize < kMinHostSysExBytes || msg.mSize > kMaxHostSysExBytes || msg.mData[0] != 0xF0)
    return;
  iplug::SysExData data;
  data.mOffset = 0;
  data.mSize = msg.mSize;
  std::memcpy(data.mData, msg.mData, static_cast<std::size_t>(msg.mSize));
  // The message is queued, so no SysEx handling is done on the audio thread here.
  mHostSysExQueue.Push(data);
}

// Channels are zero-based. The function returns false only in Split2 for channels other than 0 and
// 1. In Split1 with split point 60, note 59 goes to the lower engine and note 60 to the upper.
bool Corvel9Core::RouteNoteOn(int note, double velocity, int channel, int keyMode, int splitPoint)
{
  switch (keyMode) {
  case kKeyWhole:
    mUpperEngine.noteOn(note, velocity);
    return true;
  case kKeySplit2:
    if (channel == 0)
      mUpperEngine.noteOn(note, velocity);
    else if (channel == 1)
      mLowerEngine.noteOn(note, velocity);
    else
      return false;
    return true;
  case kKeySplit1:
    if (note < splitPoint)
      mLowerEngine.noteOn(note, velocity);
    else
      mUpperEngine.noteOn(note, velocity);
    return true;
  default:
    mUpperEngine.noteOn(note, velocity);
    mLowerEngine.noteOn(note, velocity);
    return true;
  }
}

// The release goes to both engines whatever the key mode, so a note is freed even if the mode
// changed after it started.
void Corvel9Core::NoteOffBoth(int note)
{
  mUpperEngine.noteOff(note);
  mLowerEngine.noteOff(note);
}

void Corvel9Core::DrainMidiEvents(int sampleIdx)
{
  // The queue is sorted, so draining stops at the first message due after sampleIdx.
  while (!mMidiQueue.Empty() && mMidiQueue.Peek().mOffset <= sampleIdx) {
    const iplug::IMidiMsg msg = mMidiQueue.Peek();
    mMidiQueue.Remove();
    const int note = msg.mData1;
    // A note-on with velocity 0 counts as a note-off.
    const bool on = msg.StatusMsg() == iplug::IMidiMsg::kNoteOn && msg.mData2 > 0;
    // With an arpeggiator present, held notes feed it instead of the engines. Its output is routed
    // later by DispatchArpEvents.
    dsp::Arpeggiator* arp = mRack.findArpeggiator();
    if (on) {
      const double velocity = msg.mData2 / 127.0;
      if (arp)
        arp->noteOn(note, velocity, msg.Channel());
      else
        RouteNoteOn(note, velocity, msg.Channel(), mKeyMode.load(std::memory_order_relaxed),
                    mSplitPoint.load(std::memory_order_relaxed));
    } else if (arp)
      arp->noteOff(note);
    else
      NoteOffBoth(note);
  }
}

void Corvel9Core::DispatchArpEvents(int sampleIdx)
{
  // mArpCursor walks the block's arpeggiator events, playing each one whose offset has been
  // reached.
  while (mArpCursor < mArpEventCount && mArpEvents[mArpCursor].offset <= sampleIdx) {
    const dsp::ArpEvent& e = mArpEvents[mArpCursor++];
    if (e.on) {
      // Arpeggiator notes use the key mode and split point snapshot for the block, whereas live
      // notes read the atomics at the moment they arrive.
      const bool played = RouteNoteOn(e.note, e.vel, e.ch, mBlockKeyMode, mBlockSplitPoint);
      // Only notes that actually played are tracked, up to kMaxArpNotes; any beyond that limit are
      // not tracked.
      if (played && mArpNotes.count < kMaxArpNotes)
        mArpNotes.notes[mArpNotes.count++] = e.note;
    } else {
      NoteOffBoth(e.note);
      for (int i = 0; i < mArpNotes.count; ++i) {
        if (mArpNotes.notes[i] == e.note) {
          // Swap-remove: the last entry fills the slot, so order is not kept, and only the first
          // match is removed.
          mArpNotes.notes[i] = mArpNotes.notes[--mArpNotes.count];
          break;
        }
      }
    }
  }
}

// Every tracked arpeggiator note gets a release, and the list is left empty.
void Corvel9Core::ReleaseArpNotes()
{
  for (int i = 0; i < mArpNotes.count; ++i)
    NoteOffBoth(mArpNotes.notes[i]);
  mArpNotes.count = 0;
}

} // namespace cv9
