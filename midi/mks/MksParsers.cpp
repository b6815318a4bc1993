// MKS-80 message parsers: IPR, APR and the bulk-dump handshake.
#include "midi/mks/MksParsers.h"

#include "midi/mks/MksParamMaps.h"

namespace cv9::mks {
namespace {

// Bytes 0..2 are read only after the length check, so minLength must be at least 3. A false result
// gives the "not that kind" outcome, because callers then return their fresh list with no error.
bool startsWith(const std::uint8_t* bytes, std::size_t length, std::size_t minLength, Opcode op)
{
  return bytes != nullptr && length >= minLength && bytes[0] == kSysExStart && bytes[1] == kRolandId &&
         bytes[2] == static_cast<std::uint8_t>(op);
}

// Setting count to 0 drops every change already appended, so a message that fails partway through
// yields none of its values.
ParamChangeList failed(ParamChangeList& list, const char* error)
{
  list.ok = false;
  list.count = 0;
  list.error = error;
  return list;
}

// Unlike the list version, this keeps the fields already filled in: the opcode, the unit, and any
// DAT data copied so far.
HandshakeFrame failed(HandshakeFrame& frame, const char* error)
{
  frame.ok = false;
  frame.error = error;
  return frame;
}

// Only the seven bulk-dump opcodes qualify. PGR, APR and IPR fall to default, so parseHandshake
// treats them as "not that kind".
bool isHandshakeOpcode(std::uint8_t op)
{
  switch (static_cast<Opcode>(op)) {
  case Opcode::Wsf:
  case Opcode::Rqf:
  case Opcode::Dat:
  case Opcode::Ack:
  case Opcode::Eof:
  case Opcode::Err:
  case Opcode::Rjc:
    return true;
  default:
    return false;
  }
}

} // namespace

bool applyParamByte(ParamChangeList& list, int level, int group, int number, std::uint8_t byte, bool allowLevel40)
{
  // A group other than 1 or 2 returns false before any table is touched, even for a direct caller.
  if (group != 1 && group != 2)
    return false;
  const ParamMapEntry* row = nullptr;
  int index = -1;
  if (level == kLevelTone) {
    if (number >= 0 && number < kToneMapSize) {
      row = &kToneMap[number];
      // For group 2 the upper-tone index is shifted by kLowerToneBase - kUpperToneBase, and -1
      // stays -1.
      index = toneIndexInGroup(row->paramIndex, group);
    }
  } else if (level == kLevelPatch) {
    if (number >= 0 && number < kPatchMapSize) {
      row = &kPatchMap[number];
      index = patchIndexInGroup(row->paramIndex, group);
    }
  } else if (level == kLevelPatchValues && allowLevel40) {
    if (number >= 0 && number < kLevel40MapSize) {
      row = &kLevel40Map[number];
      index = row->paramIndex;
    }
  } else {
    return false;
  }
  // Example: an IPR patch pair numbered 20 lies past the 15 patch rows. It adds nothing, and the
  // message is still accepted.
  if (row == nullptr || index < 0 || row->decode == nullptr || list.count >= kMaxChanges) {
    return true;
  }
  list.changes[list.count++] = ParamChange{index, row->decode(byte)};
  return true;
}

ParamChangeList parseIpr(const std::uint8_t* bytes, std::size_t length)
{
  ParamChangeList list;
  // The shortest candidate is 9 bytes, but 9 is odd and fails below. The shortest accepted IPR is
  // therefore 10 bytes, which is one pair (kIprLength).
  if (!startsWith(bytes, length, 9, Opcode::Ipr))
    return list;
  if (bytes[3] >= 16)
    return failed(list, "IPR: unit byte has high nibble set");
  if (bytes[4] != kFormatType)
    return failed(list, "IPR: format type byte is not 0x20");
  if (bytes[length - 1] != kSysExEnd)
    return failed(list, "IPR: missing F7 terminator");
  // A 7-byte header, k pairs and the F7 total 7 + 2k + 1, which is always even. One pair gives 10
  // bytes and two pairs give 12.
  if (length % 2 != 0)
    return failed(list, "IPR: odd (param,value) payload length");
  // The level is checked by applyParamByte at the first pair. Every accepted length holds at least
  // one pair, so an unknown level always fails.
  const int level = bytes[5];
  const int group = bytes[6];
  if (group != 1 && group != 2)
    return failed(list, "IPR: unknown group byte (want 0x01/0x02)");

  // A pair counts while its value byte lies before the final F7.
  for (std::size_t i = 7; i + 1 < length - 1 && list.count < kMaxChanges; i += 2) {
    if (bytes[i] >= 0x80 || bytes[i + 1] >= 0x80)
      return failed(list, "IPR: data byte >= 0x80");
    // The group was validated above, so false here can only mean an unknown level. Level 0x40 is
    // allowed here, unlike in APR.
    if (!applyParamByte(list, level, group, bytes[i], bytes[i + 1], true)) {
      return failed(list, "IPR: unknown level byte (want 0x20/0x30/0x40)");
    }
  }
  // ok with count 0 is possible when every pair named a skipped row.
  list.ok = true;
  return list;
}

ParamChangeList parseApr(const std::uint8_t* bytes, std::size_t length)
{
  ParamChangeList list;
  if (!startsWith(bytes, length, 8, Opcode::Apr))
    return list;
  if (bytes[3] >= 16)
    return failed(list, "APR: unit byte has high nibble set");
  if (bytes[4] != kFormatType)
    return failed(list, "APR: format type byte is not 0x20");
  if (bytes[length - 1] != kSysExEnd)
    return failed(list, "APR: missing F7 terminator");
  const int group = bytes[6];
  if (group != 1 && group != 2)
    return failed(list, "APR: unknown group byte (want 0x01/0x02)");
  // Level 0x40 is refused here because APR carries only full tone or patch blocks.
  const int level = bytes[5];
  std::size_t valueCount = 0;
  if (level == kLevelTone) {
    valueCount = kToneMapSize;
  } else if (level == kLevelPatch) {
    valueCount = kPatchMapSize;
  } else {
    return failed(list, "APR: unknown level byte (want 0x20/0x30)");
  }
  // The total is the 7-byte header, the values and the F7: 7 + 48 + 1 = 56 (kAprToneLength) for a
  // tone, and 7 + 15 + 1 = 23 (kAprPatchLength) for a patch.
  if (length != valueCount + 8) {
    return failed(list, "APR: value count mismatch (want 48 tone / 15 patch)");
  }
  for (std::size_t i = 0; i < valueCount; ++i) {
    // Value i is parameter number i, so a value's position selects its table row.
    const std::uint8_t byte = bytes[7 + i];
    if (byte >= 0x80)
      return failed(list, "APR: data byte >= 0x80");
    // The result is ignored because level and group were validated above. The list never fills
    // either, since 48 rows is fewer than kMaxChanges (64).
    applyParamByte(list, level, group, static_cast<int>(i), byte, false);
  }
  list.ok = true;
  return list;
}

HandshakeFrame parseHandshake(const std::uint8_t* bytes, std::size_t length)
{
  HandshakeFrame frame;
  // A message that is not F0 41 ... F7, is shorter than 6 bytes, or has a non-handshake opcode is
  // left as "not that kind".
  if (bytes == nullptr || length < kShortMessageLength || bytes[0] != kSysExStart || bytes[1] != kRolandId ||
      bytes[length - 1] != kSysExEnd || !isHandshakeOpcode(bytes[2])) {
    return frame;
  }
  frame.opcode = bytes[2];
  if (bytes[3] >= 16)
    return failed(frame, "unit byte has high nibble set");
  frame.unit = bytes[3];
  frame.formatType = bytes[4];

  const auto op = static_cast<Opcode>(frame.opcode);
  // A DAT is checked before the format-type test below because it also accepts kDatFormatTypeAlt.
  // Its 255 bytes are a 5-byte header, 248 data bytes, a checksum and the F7.
  if (op == Opcode::Dat) {
    if (length != kDatLength)
      return failed(frame, "DAT length != 255");
    if (frame.formatType != kFormatType && frame.formatType != kDatFormatTypeAlt) {
      return failed(frame, "DAT format type unsupported (want 0x20)");
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < kDatDataSize; ++i) {
      frame.data[i] = bytes[5 + i];
      if (frame.data[i] >= 0x80)
        return failed(frame, "DAT data byte >= 0x80");
      sum += frame.data[i];
    }
    frame.checksum = bytes[5 + kDatDataSize];
    if (frame.checksum >= 0x80)
      return failed(frame, "DAT checksum byte >= 0x80");
    // The data and the checksum must add up to a multiple of 128. A sum of 300 leaves 44, so the
    // checksum must be 84. A sum of 256 needs 0, which the outer % 128 gives instead of 128.
    if (frame.checksum != (128 - sum % 128) % 128)
      return failed(frame, "DAT checksum mismatch");
    frame.ok = true;
    return frame;
  }

  if (frame.formatType != kFormatType)
    return failed(frame, "format type byte is not 0x20");
  if (op == Opcode::Wsf || op == Opcode::Rqf) {
    if (length != kFileNameMessageLength)
      return failed(frame, "WSF/RQF length != 13");
    // Bytes 5..10 must match kFileName, byte 11 must be 0 and byte 12 is the F7, for 13 bytes in
    // all.
    for (std::size_t i = 0; i < sizeof kFileName; ++i) {
      if (bytes[5 + i] != kFileName[i])
        return failed(frame, "WSF/RQF file name != 'MKS-80'");
    }
    if (bytes[11] != 0x00)
      return failed(frame, "WSF/RQF checksum byte != 0x00");
    frame.ok = true;
    return frame;
  }
  // ACK, EOF, ERR and RJC carry only the header and the F7.
  if (length != kShortMessageLength)
    return failed(frame, "ACK/EOF/ERR/RJC length != 6");
  frame.ok = true;
  return frame;
}

} // namespace cv9::mks
