// The bulk-dump MIDI file: variable-length and 32-bit fields, a golden file, the event order and
// pacing, the dump's unit, the cases that give no file, and the default backup name.
#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "midi/mks/BulkDumpSmf.h"
#include "tests/midi/mks/MksVectors.h"

namespace cv9::mks {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::toHex;

// Hex text makes a failed comparison print the bytes themselves.
std::string hexOf(const Bytes& b) { return toHex(b.data(), b.size()); }

// A DAT whose 248 data bytes all equal `fill`, with a checksum that brings the sum to a multiple
// of 128: fill 1 sums to 248, 248 mod 128 = 120, checksum 8, 248 + 8 = 256.
Bytes datMessage(int unit, std::uint8_t fill)
{
  Bytes m = {0xF0, 0x41, 0x42, static_cast<std::uint8_t>(unit), 0x20};
  m.insert(m.end(), 248, fill);
  m.push_back(static_cast<std::uint8_t>((128 - (248 * fill) % 128) % 128));
  m.push_back(0xF7);
  return m;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One track event with its delta time already decoded.
struct Event {
  std::uint32_t delta;
  Bytes bytes; // status byte first; SysEx events without their length field
};

// Reads back the single track of a file written by buildBulkDumpSmf (meta and SysEx events only).
std::vector<Event> readTrack(const Bytes& file)
{
  std::vector<Event> events;
  // 22 bytes are the 14-byte file header and the track's "MTrk" with its 4-byte length at bytes
  // 18..21; the length must cover the rest of the file.
  EXPECT_GE(file.size(), 22u);
  if (file.size() < 22)
    return events;
  const std::size_t length =
      (std::size_t{file[18]} << 24) | (std::size_t{file[19]} << 16) | (std::size_t{file[20]} << 8) | file[21];
  EXPECT_EQ(length, file.size() - 22);
  std::size_t pos = 22;
  // Reads a variable-length number: 7 bits per byte, high bits first, until a byte with its top
  // bit clear.
  auto varLen = [&] {
    std::uint32_t v = 0;
    while (pos < file.size()) {
      const std::uint8_t b = file[pos++];
      v = (v << 7) | (b & 0x7F);
      if ((b & 0x80) == 0)
        break;
    }
    return v;
  };
  while (pos < file.size()) {
    Event e;
    e.delta = varLen();
    // A meta event is FF, type and a length read as one byte, which holds for the tempo (3) and
    // end-of-track (0) events here.
    if (file[pos] == 0xFF) {
      const std::size_t n = 3 + file[pos + 2];
      e.bytes.assign(file.begin() + pos, file.begin() + pos + n);
      pos += n;
    } else {
      // Anything else must be a SysEx event: F0, a variable-length count, then that many bytes;
      // the event keeps F0 but not the count.
      EXPECT_EQ(file[pos], 0xF0);
      ++pos;
      const std::uint32_t n = varLen();
      e.bytes.push_back(0xF0);
      e.bytes.insert(e.bytes.end(), file.begin() + pos, file.begin() + pos + n);
      pos += n;
    }
    events.push_back(std::move(e));
  }
  return events;
}

// Seven bits per byte, high groups first, every byte but the last with the top bit set: 192 = 1 x
// 128 + 64 gives 81 40, and 0xFFFFFFFF needs five bytes.
TEST(BulkDumpSmf, VarLenTable)
{
  const struct {
    std::uint32_t value;
    const char* hex;
  } cases[] = {
      {0, "00"},
      {0x7F, "7F"},
      {0x80, "81 00"},
      {192, "81 40"},
      {0x3FFF, "FF 7F"},
      {0x4000, "81 80 00"},
      {0x1FFFFF, "FF FF 7F"},
      {0x200000, "81 80 80 00"},
      {0x0FFFFFFF, "FF FF FF 7F"},
      {0x10000000, "81 80 80 80 00"},
      {0xFFFFFFFF, "8F FF FF FF 7F"},
  };
  for (const auto& c : cases) {
    // The 0xAB first checks that appendVarLen adds to what is there instead of replacing it.
    Bytes out = {0xAB}; // appends, keeping what is there
    appendVarLen(out, c.value);
    EXPECT_EQ(hexOf(out), std::string("AB ") + c.hex) << c.value;
  }
}

TEST(BulkDumpSmf, BigEndian32)
{
  Bytes out = {0x01};
  appendBigEndian32(out, 0x12345678);
  appendBigEndian32(out, 0x000000FF);
  EXPECT_EQ(hexOf(out), "01 12 34 56 78 00 00 00 FF");
}

TEST(BulkDumpSmf, GoldenFileOfOneShortMessage)
{
  // One short 41 42 message of unit 5, with a count of 1.
  const Bytes dump = {0xF0, 0x41, 0x42, 0x05, 0x20, 0x01, 0x02, 0x03, 0xF7};
  // Format 0, one track, 480 (0x01E0) ticks per quarter note; tempo 0x07A120 is 500000
  // microseconds per quarter note, so each 192-tick gap (81 40) is 200 ms. WSF takes unit 5 and
  // the name MKS-80 followed by 00. The track length 0x2F = 47 is 7 + 15 + 12 + 9 + 4 bytes of
  // events.
  const Bytes expected = {
      'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x01, 0xE0, 'M',
      'T',  'r',  'k',  0x00, 0x00, 0x00, 0x2F, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // tempo
      0x00, 0xF0, 0x0C, 0x41, 0x40, 0x05, 0x20, 'M',  'K',  'S',  '-',  '8',  '0',  0x00, 0xF7, // WSF
      0x81, 0x40, 0xF0, 0x08, 0x41, 0x42, 0x05, 0x20, 0x01, 0x02, 0x03, 0xF7,                   // message
      0x81, 0x40, 0xF0, 0x05, 0x41, 0x45, 0x05, 0x20, 0xF7,                                     // EOF
      0x00, 0xFF, 0x2F, 0x00,                                                                   // end
  };
  EXPECT_EQ(hexOf(buildBulkDumpSmf(dump, 1)), hexOf(expected));
}

TEST(BulkDumpSmf, ThreeDatsGiveSevenEventsPacedAt192Ticks)
{
  const Bytes dats[] = {datMessage(5, 1), datMessage(5, 2), datMessage(5, 3)};
  // The count passed is the number of DATs, three here.
  const std::vector<Event> events = readTrack(buildBulkDumpSmf(concat({dats[0], dats[1], dats[2]}), 3));
  ASSERT_EQ(events.size(), 7u);
  // Tempo and WSF come at 0, each DAT 192 ticks after the event before it, EOF 192 ticks after the
  // last DAT, and the end of track at 0.
  const std::uint32_t deltas[] = {0, 0, 192, 192, 192, 192, 0};
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_EQ(events[i].delta, deltas[i]) << i;
  EXPECT_EQ(hexOf(events[0].bytes), "FF 51 03 07 A1 20");
  EXPECT_EQ(hexOf(events[1].bytes), "F0 41 40 05 20 4D 4B 53 2D 38 30 00 F7");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(events[2 + i].bytes, dats[i]) << i;
  EXPECT_EQ(hexOf(events[5].bytes), "F0 41 45 05 20 F7");
  EXPECT_EQ(hexOf(events[6].bytes), "FF 2F 00");
}

// WSF and EOF carry the unit byte of the first DAT: other messages and stray bytes before it are
// passed over, only the low four bits count (0x1C gives 12), no DAT at all gives 0, and a 41 42
// message shorter than 5 bytes is no DAT.
TEST(BulkDumpSmf, UnitComesFromTheFirstDat)
{
  const struct {
    const char* name;
    Bytes dump;
    int unit;
  } cases[] = {
      {"DAT after an IPR and stray bytes",
       concat({{0xF0, 0x41, 0x36, 0x09, 0x20, 0x20, 0x01, 0x18, 0x40, 0xF7},
               {0x00, 0x90, 0x40},
               datMessage(7, 0),
               datMessage(3, 0)}),
       7},
      {"unit byte above 15 keeps its low four bits", datMessage(0x1C, 0), 12},
      {"no DAT: unit 0", {0xF0, 0x41, 0x36, 0x09, 0x20, 0x20, 0x01, 0x18, 0x40, 0xF7}, 0},
      {"41 42 message shorter than 5 bytes is not a DAT", concat({{0xF0, 0x41, 0x42, 0xF7}, datMessage(4, 0)}), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Event> events = readTrack(buildBulkDumpSmf(c.dump, 1));
    ASSERT_GE(events.size(), 4u);
    // Byte 3 of WSF (events[1]) and of EOF (the event before the end of track) is the unit.
    EXPECT_EQ(events[1].bytes[3], c.unit);
    EXPECT_EQ(events[events.size() - 2].bytes[3], c.unit);
  }
}

// An empty result means no file: there is none without a count above 0 and at least one F0 ... F7
// message.
TEST(BulkDumpSmf, NoFileWithoutCompleteMessagesOrCount)
{
  const Bytes dat = datMessage(0, 0);
  const struct {
    const char* name;
    Bytes dump;
    int count;
  } cases[] = {
      {"empty dump", {}, 1},
      {"count 0", dat, 0},
      {"count -1", dat, -1},
      {"F0 without F7", {0xF0, 0x41, 0x42, 0x00, 0x20, 0x00}, 1},
      {"no F0", {0x41, 0x42, 0x00, 0x20, 0xF7}, 1},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(buildBulkDumpSmf(c.dump, c.count).empty()) << c.name;
}

TEST(BulkDumpSmf, MessagesRunToTheNextF7AndAnUnterminatedTailIsDropped)
{
  const Bytes dat = datMessage(2, 9);
  // A DAT, an unterminated F0 41 42 02, then a second DAT.
  const Bytes dump = concat({dat, {0xF0, 0x41, 0x42, 0x02}, datMessage(2, 1)});
  // The second F0 runs to the next F7, which ends the third message: one message of its own.
  const std::vector<Event> withMiddle = readTrack(buildBulkDumpSmf(dump, 2));
  // Tempo, WSF, the first DAT, the merged run, EOF and end make 6 events.
  EXPECT_EQ(withMiddle.size(), 6u);

  // The F0 41 42 tail never reaches an F7, so it is dropped: 5 events, the DAT alone in the
  // middle.
  const std::vector<Event> events = readTrack(buildBulkDumpSmf(concat({dat, {0xF0, 0x41, 0x42}}), 1));
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[2].bytes, dat);
}

TEST(BulkDumpSmf, BackupFileName)
{
  // Year, month, day, hour, minute and second become YYYYMMDD-HHMMSS with zero padding (3 and 7
  // give 0307); the last field does not show in the name.
  cv9::platform::LocalTime t{2026, 3, 7, 9, 5, 2, 999};
  EXPECT_EQ(MakeBackupFileName(t), "MKS-80-Backup-20260307-090502");
  // Now is the platform's local time.
  t.year = 2031;
  t.second = 59;
  // The no-argument overload reads the platform's local time, which the test fixes here and gives
  // back to the real clock just after.
  cv9::platform::test::SetLocalTime(t);
  EXPECT_EQ(MakeBackupFileName(), "MKS-80-Backup-20310307-090559");
  cv9::platform::test::UseRealLocalTime();
  // The wall clock's now: the same shape, digits where the fixed time has them.
  const std::string now = MakeBackupFileName();
  const std::string shape = "MKS-80-Backup-20260307-090502";
  ASSERT_EQ(now.size(), shape.size());
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // "MKS-80-Backup-" is 14 characters; from there on every position except the '-' must be a
    // digit.
    const bool digit = i >= 14 && shape[i] != '-';
    EXPECT_TRUE(digit ? std::isdigit(static_cast<unsigned char>(now[i])) != 0 : now[i] == shape[i]) << now;
  }
}

} // namespace
} // namespace cv9::mks
