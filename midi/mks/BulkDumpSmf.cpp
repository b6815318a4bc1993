// Writes an MKS-80 bulk dump as a Standard MIDI File of one track.
#include "midi/mks/BulkDumpSmf.h"

#include <iterator>

#include "midi/mks/MksBuilders.h"
#include "midi/mks/SysExScan.h"
#include "platform/CLocale.h"

namespace cv9::mks {
namespace {

constexpr std::uint32_t kDumpDelta = 192; // 200 ms at 480 ticks and 500000 us per quarter

// A SysEx event: delta, F0, the count of the bytes after F0, those bytes (F7 included).
void appendSysExEvent(std::vector<std::uint8_t>& track, std::uint32_t delta, std::span<const std::uint8_t> message)
{
  // Precondition: the message starts with F0, so size minus one counts the bytes after it, F7
  // included. For the six-byte EOF that is delta, F0, 05, then the other five bytes.
  appendVarLen(track, delta);
  track.push_back(kSysExStart);
  appendVarLen(track, static_cast<std::uint32_t>(message.size() - 1));
  track.insert(track.end(), message.begin() + 1, message.end());
}

} // namespace

void appendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value)
{
  std::uint8_t groups[5];
  int count = 0;
  // The do-loop yields one group even for zero, which is written as a single 00 byte. A 32-bit
  // value needs at most five groups.
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1)
    out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

void appendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

std::vector<std::uint8_t> buildBulkDumpSmf(std::span<const std::uint8_t> dump, int datCount)
{
  if (dump.empty() || datCount < 1)
    return {};

  bool anyMessage = false;
  bool unitFound = false;
  int unit = 0;
  forEachSysExMessage(dump, [&](std::span<const std::uint8_t> message) {
    anyMessage = true;
    // The size check keeps byte 3 in range. Only the first DAT-like message sets the unit, and its
    // low four bits give the unit number.
    if (!unitFound && message.size() >= 5 && looksLikeDat(message)) {
      unit = message[3] & 0x0F;
      unitFound = true;
    }
  });
  if (!anyMessage)
    return {};

  std::vector<std::uint8_t> track;
  track.reserve(dump.size() + 64);
  appendVarLen(track, 0);
  // The tempo meta event at delta 0: FF 51, length 3, then the three tempo bytes.
  track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});

  std::uint8_t frame[kFileNameMessageLength];
  // One buffer serves for WSF and then EOF; each span covers only the length the builder returned.
  appendSysExEvent(track, 0, {frame, buildWsf(unit, frame, sizeof frame)});
  forEachSysExMessage(dump,
                      [&](std::span<const std::uint8_t> message) { appendSysExEvent(track, kDumpDelta, message); });
  appendSysExEvent(track, kDumpDelta, {frame, buildEof(unit, frame, sizeof frame)});
  appendVarLen(track, 0);
  // End-of-track meta event at delta 0.
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  // "MThd", length 6, format 0, one track, 480 ticks per quarter; then "MTrk".
  static constexpr std::uint8_t kHeader[] = {'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06, 0x00,
                                             0x00, 0x00, 0x01, 0x01, 0xE0, 'M',  'T',  'r',  'k'};
  std::vector<std::uint8_t> file(std::begin(kHeader), std::end(kHeader));
  file.reserve(sizeof kHeader + 4 + track.size());
  // The MTrk length is the track bytes alone, in big-endian order.
  appendBigEndian32(file, static_cast<std::uint32_t>(track.size()));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

std::string MakeBackupFileName(const platform::LocalTime& t)
{
  char name[64];
  platform::FormatCInto(name, sizeof name, "MKS-80-Backup-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                        t.minute, t.second);
  return name;
}

std::string MakeBackupFileName() { return MakeBackupFileName(platform::LocalTimeNow()); }

} // namespace cv9::mks
