// Small plain records exchanged between the framework and the plug-in: MIDI and SysEx messages,
// the host's time information and a key press.
#pragma once

#include <cstdint>
#include <type_traits>

#include "framework/base/IPlugConstants.h"

namespace iplug {

// One short MIDI message with its sample offset in the block. Exactly 8 bytes.
struct IMidiMsg {
  // The upper nibble of the status byte.
  enum EStatusMsg {
    kNone = 0,
    kNoteOff = 8,
    kNoteOn = 9,
    kPolyAftertouch = 10,
    kControlChange = 11,
    kProgramChange = 12,
    kChannelAftertouch = 13,
    kPitchWheel = 14
  };

  std::int32_t mOffset = 0;
  std::uint8_t mStatus = 0;
  std::uint8_t mData1 = 0;
  std::uint8_t mData2 = 0;

  // MIDI channel 0..15.
  int Channel() const { return mStatus & 0x0F; }
  // The message kind; kNone for a status byte without its top bit or a system message (0xF0..0xFF).
  EStatusMsg StatusMsg() const
  {
    const int hi = mStatus >> 4;
    return (hi >= kNoteOff && hi <= kPitchWheel) ? static_cast<EStatusMsg>(hi) : kNone;
  }
};
static_assert(sizeof(IMidiMsg) == 8, "IMidiMsg is an 8-byte record");
static_assert(std::is_trivially_copyable_v<IMidiMsg>);

// A SysEx message as handed to ProcessSysEx / SendSysEx: the bytes stay owned by the caller and
// are valid only during the call.
struct ISysEx {
  int mOffset = 0;
  const std::uint8_t* mData = nullptr;
  int mSize = 0;
};

// A SysEx message copied by value, so it can travel through an IPlugQueue.
struct SysExData {
  std::int32_t mOffset = 0;
  std::int32_t mSize = 0;
  std::uint8_t mData[kSysExDataMaxBytes] = {};
};
static_assert(std::is_trivially_copyable_v<SysExData>);

// The host's musical time for the current block.
struct ITimeInfo {
  double mTempo = 120.0;
  double mPPQPos = 0.0;
  bool mTransportIsRunning = false;
};

// A key event as offered to OnKeyDown / OnKeyUp: the character in UTF-8 (NUL-terminated), a
// virtual key code and the modifier states.
struct IKeyPress {
  char utf8[5] = {};
  int VK = 0;
  bool S = false;
  bool C = false;
  bool A = false;
};

} // namespace iplug
