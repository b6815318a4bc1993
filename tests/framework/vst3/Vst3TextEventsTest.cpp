// Text fields and event conversions of the adapter, checked directly.
#include <gtest/gtest.h>

#include "framework/vst3/Vst3Events.h"
#include "framework/vst3/Vst3Text.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

namespace iplug {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Each case gives the input bytes, the exact UTF-16 expected in the field, and the UTF-8 that
// comes back; malformed input becomes one U+FFFD, which reads back as the three bytes EF BF BD.
TEST(Vst3Text, Utf8ToUtf16AndBack)
{
  struct Case {
    std::string utf8;
    std::u16string utf16;
    std::string back;
  };
  const Case cases[] = {
      {"Level", u"Level", "Level"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       u"Gr\u00F6\u00DFe",
       "Gr\xC3\xB6\xC3\x9F"
       "e"},
      {"\xF0\x9F\x8E\xB9", u"\U0001F3B9", "\xF0\x9F\x8E\xB9"},
      {"a\xFF"
       "b",
       u"a\uFFFDb",
       "a\xEF\xBF\xBD"
       "b"},                                      // invalid byte
      {"\xC0\xAF", u"\uFFFD", "\xEF\xBF\xBD"},    // overlong
      {"x\xE2\x82", u"x\uFFFD", "x\xEF\xBF\xBD"}, // cut sequence
  };
  for (const Case& k : cases) {
    // Sixteen units hold every case with room for the terminator, so no case here is cut.
    char16 field[16];
    Vst3Text::ToUtf16(k.utf8, field, 16);
    // Building the string stops at the first zero, so this also checks that the field is
    // terminated right after the text.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(field)), k.utf16) << k.utf8;
    EXPECT_EQ(Vst3Text::ToUtf8(field, 16), k.back);
  }
}

// Shows how a value too long for a fixed-size field is cut.
TEST(Vst3Text, FieldsAreCutTerminatedAndZeroFilled)
{
  // Non-zero filler shows which units the call writes.
  char16 field[4] = {1, 1, 1, 1};
  // Four units hold three characters plus the terminator.
  Vst3Text::ToUtf16("abcdef", field, 4);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(field)), u"abc");
  // A surrogate pair that does not fit whole is left out.
  char16 pair[3] = {1, 1, 1};
  // After 'a' the four-byte character needs two units plus a terminator, four in all, but only two
  // remain, so it is dropped and the rest zeroed.
  Vst3Text::ToUtf16("a\xF0\x9F\x8E\xB9", pair, 3);
  EXPECT_EQ(pair[0], u'a');
  EXPECT_EQ(pair[1], 0);
  EXPECT_EQ(pair[2], 0);

  char bytes[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // Eight bytes into six: five are kept and the sixth is the terminator.
  Vst3Text::CopyField("abcdefgh", bytes, 6);
  EXPECT_STREQ(bytes, "abcde");
  // A short value zeroes every byte after it, not just one, so no earlier text is left behind.
  Vst3Text::CopyField("ab", bytes, 6);
  EXPECT_EQ(std::string(bytes, 6), std::string("ab\0\0\0\0", 6));
}

// With a 64-sample block, velocity 1.0 maps to 127, 0.5 to 64, and 0.002 to 1 rather than 0;
// offsets outside 0..63 are clamped; a channel above 15 or a key above 127 is refused.
TEST(Vst3Events, HostEventsBecomeMidiMessages)
{
  struct Case {
    Event e;
    bool taken;
    std::uint8_t status, d1, d2;
    int offset;
  };
  auto noteOn = [](int16 ch, int16 pitch, float v, int32 offset) {
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.channel = ch;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = v;
    return e;
  };
  Event off{};
  off.type = Event::kNoteOffEvent;
  off.noteOff.channel = 15;
  off.noteOff.pitch = 127;
  off.noteOff.velocity = 0.5f;
  Event pressure{};
  pressure.type = Event::kPolyPressureEvent;
  pressure.polyPressure.channel = 2;
  pressure.polyPressure.pitch = 40;
  pressure.polyPressure.pressure = 1.0f;
  const Case cases[] = {
      {noteOn(0, 60, 1.0f, 5), true, 0x90, 60, 127, 5},
      {noteOn(3, 61, 0.0f, 0), true, 0x93, 61, 0, 0},     // velocity 0 stays a note-off in MIDI terms
      {noteOn(0, 62, 0.002f, 0), true, 0x90, 62, 1, 0},   // a soft note-on stays a note-on
      {noteOn(0, 62, 0.5f, 200), true, 0x90, 62, 64, 63}, // offset clamped into the block
      {noteOn(0, 62, 0.5f, -3), true, 0x90, 62, 64, 0},
      {noteOn(16, 60, 1.0f, 0), false, 0, 0, 0, 0}, // no such channel
      {noteOn(0, 128, 1.0f, 0), false, 0, 0, 0, 0}, // no such key
      {off, true, 0x8F, 127, 64, 0},
      {pressure, true, 0xA2, 40, 127, 0},
  };
  for (const Case& k : cases) {
    BlockEvent be;
    // The 64 is the block length used to clamp the offset.
    ASSERT_EQ(Vst3Events::FromHost(k.e, 64, be), k.taken);
    if (!k.taken)
      continue;
    EXPECT_FALSE(be.mIsSysEx);
    EXPECT_EQ(be.mMidi.mStatus, k.status);
    EXPECT_EQ(be.mMidi.mData1, k.d1);
    EXPECT_EQ(be.mMidi.mData2, k.d2);
    EXPECT_EQ(be.mMidi.mOffset, k.offset);
  }

  const std::uint8_t bytes[] = {0xF0, 0x7E, 0xF7};
  Event data{};
  data.type = Event::kDataEvent;
  data.data.type = DataEvent::kMidiSysEx;
  // The event points into this local array.
  data.data.bytes = bytes;
  data.data.size = 3;
  BlockEvent be;
  ASSERT_TRUE(Vst3Events::FromHost(data, 64, be));
  EXPECT_TRUE(be.mIsSysEx);
  // A pointer comparison: the SysEx keeps the host's bytes instead of copying them.
  EXPECT_EQ(be.mSysEx.mData, bytes);
  EXPECT_EQ(be.mSysEx.mSize, 3);
  data.data.size = 0;
  // An empty or null payload is refused.
  EXPECT_FALSE(Vst3Events::FromHost(data, 64, be));
  data.data.size = 3;
  data.data.bytes = nullptr;
  EXPECT_FALSE(Vst3Events::FromHost(data, 64, be));
}

// Channel messages become legacy CC-out events with the channel from the status's low nibble;
// pitch bend keeps its two bytes as value and value2, and a note-on with velocity 0 becomes a
// note-off; 0xF8 has no channel and is not sent.
TEST(Vst3Events, MidiMessagesBecomeHostEvents)
{
  struct Case {
    std::uint8_t status, d1, d2;
    bool sent;
    int32 type;
    int controller, value, value2;
  };
  const Case cases[] = {
      {0xB1, 7, 100, true, Event::kLegacyMIDICCOutEvent, 7, 100, 0},
      {0xE0, 0x00, 0x40, true, Event::kLegacyMIDICCOutEvent, kPitchBend, 0, 64},
      {0xD5, 33, 0, true, Event::kLegacyMIDICCOutEvent, kAfterTouch, 33, 0},
      {0xC0, 12, 0, true, Event::kLegacyMIDICCOutEvent, kCtrlProgramChange, 12, 0},
      {0xA0, 60, 90, true, Event::kLegacyMIDICCOutEvent, kCtrlPolyPressure, 60, 90},
      {0x90, 60, 0, true, Event::kNoteOffEvent, 0, 0, 0},
      {0xF8, 0, 0, false, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    IMidiMsg msg;
    msg.mStatus = k.status;
    msg.mData1 = k.d1;
    msg.mData2 = k.d2;
    Event e{};
    ASSERT_EQ(Vst3Events::ToHost(msg, e), k.sent) << int(k.status);
    if (!k.sent)
      continue;
    EXPECT_EQ(e.type, k.type);
    if (k.type == Event::kLegacyMIDICCOutEvent) {
      EXPECT_EQ(e.midiCCOut.controlNumber, k.controller);
      EXPECT_EQ(e.midiCCOut.channel, k.status & 0x0F);
      EXPECT_EQ(e.midiCCOut.value, k.value);
      EXPECT_EQ(e.midiCCOut.value2, k.value2);
    }
  }
}

} // namespace
} // namespace iplug
