// Conversions between IMidiMsg / SysEx records and VST3 events.
#include "framework/vst3/Vst3Events.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "pluginterfaces/vst/ivstmidicontrollers.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Keeps offsets inside the block. With nFrames 512, an offset of 600 becomes 511 and -3 becomes 0.
// With nFrames 0, the upper bound max(-1, 0) is 0, so every offset becomes 0.
int ClampOffset(int offset, int nFrames) { return std::clamp(offset, 0, std::max(nFrames - 1, 0)); }

// Maps 0..1 onto 0..127 with rounding: 0.5 gives 63.5, which rounds to 64. Values above 1 give
// 127, and NaN or infinities give 0.
std::uint8_t To7Bit(float value)
{
  if (!std::isfinite(value))
    return 0;
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 127.0f));
}

// Channel 0..15 and pitch 0..127, so the OR into the status byte and the cast to a data byte below
// stay within their bits.
bool ValidKey(int channel, int pitch) { return channel >= 0 && channel < 16 && pitch >= 0 && pitch < 128; }

} // namespace

bool Vst3Events::FromHost(const Event& e, int nFrames, BlockEvent& out)
{
  IMidiMsg msg;
  msg.mOffset = ClampOffset(e.sampleOffset, nFrames);
  switch (e.type) {
  case Event::kNoteOnEvent: {
    if (!ValidKey(e.noteOn.channel, e.noteOn.pitch))
      return false;
    std::uint8_t velocity = To7Bit(e.noteOn.velocity);
    // A soft note-on must stay a note-on: velocity 0 would end the note instead.
    if (velocity == 0 && e.noteOn.velocity > 0.0f)
      velocity = 1;
    msg.mStatus = static_cast<std::uint8_t>(0x90 | e.noteOn.channel);
    msg.mData1 = static_cast<std::uint8_t>(e.noteOn.pitch);
    msg.mData2 = velocity;
    break;
  }
  case Event::kNoteOffEvent:
    if (!ValidKey(e.noteOff.channel, e.noteOff.pitch))
      return false;
    msg.mStatus = static_cast<std::uint8_t>(0x80 | e.noteOff.channel);
    msg.mData1 = static_cast<std::uint8_t>(e.noteOff.pitch);
    msg.mData2 = To7Bit(e.noteOff.velocity);
    break;
  case Event::kPolyPressureEvent:
    if (!ValidKey(e.polyPressure.channel, e.polyPressure.pitch))
      return false;
    msg.mStatus = static_cast<std::uint8_t>(0xA0 | e.polyPressure.channel);
    msg.mData1 = static_cast<std::uint8_t>(e.polyPressure.pitch);
    msg.mData2 = To7Bit(e.polyPressure.pressure);
    break;
  case Event::kDataEvent: {
    // Only SysEx data events are taken. The size must fit the int mSize, so a size above INT_MAX
    // is rejected rather than truncated.
    if (e.data.type != DataEvent::kMidiSysEx || !e.data.bytes || e.data.size == 0 || e.data.size > INT_MAX)
      return false;
    ISysEx sysEx;
    sysEx.mOffset = msg.mOffset;
    // The pointer is copied, not the bytes, so this event is usable only while the host's event
    // list is.
    sysEx.mData = e.data.bytes;
    sysEx.mSize = static_cast<int>(e.data.size);
    out = BlockEvent::SysEx(sysEx);
    return true;
  }
  default:
    // Any other host event type answers false and leaves out unchanged.
    return false;
  }
  out = BlockEvent::Midi(msg);
  return true;
}

bool Vst3Events::ToHost(const IMidiMsg& msg, Event& out)
{
  out = Event{};
  out.busIndex = 0;
  // Only negative offsets are corrected here; there is no frame count to clamp a large offset
  // against.
  out.sampleOffset = std::max(msg.mOffset, 0);
  const auto channel = static_cast<int16>(msg.Channel());
  // Masking keeps data bytes within 0..127; for example, 0x85 is sent as 5.
  const std::uint8_t d1 = msg.mData1 & 0x7F;
  const std::uint8_t d2 = msg.mData2 & 0x7F;
  auto legacy = [&](std::uint8_t controller, std::uint8_t value, std::uint8_t value2) {
    out.type = Event::kLegacyMIDICCOutEvent;
    out.midiCCOut.controlNumber = controller;
    out.midiCCOut.channel = static_cast<int8>(channel);
    out.midiCCOut.value = static_cast<int8>(value);
    out.midiCCOut.value2 = static_cast<int8>(value2);
  };
  switch (msg.StatusMsg()) {
  case IMidiMsg::kNoteOn:
    // A note-on with velocity 0 falls through to note-off, the MIDI convention for ending a note.
    if (d2 > 0) {
      out.type = Event::kNoteOnEvent;
      out.noteOn.channel = channel;
      out.noteOn.pitch = d1;
      out.noteOn.velocity = static_cast<float>(d2) / 127.0f;
      // A noteId of -1 means the note carries no id, so it is matched by channel and pitch.
      out.noteOn.noteId = -1;
      return true;
    }
    [[fallthrough]];
  case IMidiMsg::kNoteOff:
    out.type = Event::kNoteOffEvent;
    out.noteOff.channel = channel;
    out.noteOff.pitch = d1;
    out.noteOff.velocity = static_cast<float>(d2) / 127.0f;
    out.noteOff.noteId = -1;
    return true;
  case IMidiMsg::kPolyAftertouch:
    // Poly pressure travels as legacy CC out under the SDK's kCtrlPolyPressure number, with the
    // pitch in value and the pressure in value2.
    legacy(kCtrlPolyPressure, d1, d2);
    return true;
  case IMidiMsg::kControlChange:
    legacy(d1, d2, 0);
    return true;
  case IMidiMsg::kProgramChange:
    legacy(kCtrlProgramChange, d1, 0);
    return true;
  case IMidiMsg::kChannelAftertouch:
    legacy(kAfterTouch, d1, 0);
    return true;
  case IMidiMsg::kPitchWheel:
    // Pitch bend keeps both 7-bit halves, the least significant d1 in value and d2 in value2.
    legacy(kPitchBend, d1, d2);
    return true;
  default:
    return false;
  }
}

void Vst3Events::SysExToHost(const SysExData& data, int nFrames, Event& out)
{
  out = Event{};
  out.busIndex = 0;
  out.sampleOffset = ClampOffset(data.mOffset, nFrames);
  out.type = Event::kDataEvent;
  out.data.type = DataEvent::kMidiSysEx;
  // The size is bounded to 0..kSysExDataMaxBytes, so a negative mSize sends an empty event. The
  // bytes stay owned by data.
  out.data.size = static_cast<uint32>(std::clamp(data.mSize, 0, kSysExDataMaxBytes));
  out.data.bytes = data.mData;
}

} // namespace iplug
