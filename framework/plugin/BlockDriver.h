// Runs one audio block the way every format delivers it: the editor's MIDI first (offset 0), then
// the host's MIDI and SysEx in offset order (equal offsets keep their order), then ProcessBlock.
// Audio thread; allocates nothing.
#pragma once

#include <span>

#include "framework/base/IPlugStructs.h"
#include "framework/plugin/IPlugAPIBase.h"
#include "framework/plugin/IPlugProcessor.h"

namespace iplug {

// One host event of a block: a short MIDI message or a SysEx message.
struct BlockEvent {
  bool mIsSysEx = false;
  IMidiMsg mMidi;
  ISysEx mSysEx;

  static BlockEvent Midi(const IMidiMsg& msg)
  {
    BlockEvent e;
    e.mMidi = msg;
    return e;
  }
  static BlockEvent SysEx(const ISysEx& msg)
  {
    BlockEvent e;
    e.mIsSysEx = true;
    e.mSysEx = msg;
    return e;
  }
  int Offset() const { return mIsSysEx ? mSysEx.mOffset : mMidi.mOffset; }
};

class BlockDriver {
public:
  // hostEvents is sorted in place (stable, by offset) before it is delivered.
  static void Run(IPlugAPIBase& plug, IPlugProcessor& processor, std::span<BlockEvent> hostEvents, sample** inputs,
                  sample** outputs, int nFrames);
  // The host's events alone, sorted in place and delivered in offset order (a host call without
  // samples: what they start takes effect from the next block's first frame).
  static void DeliverHostEvents(IPlugProcessor& processor, std::span<BlockEvent> hostEvents);

  // Stable sort by offset without allocating (insertion sort: host events mostly arrive sorted).
  static void SortByOffset(std::span<BlockEvent> events);
};

} // namespace iplug
