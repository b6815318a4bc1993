// Walks the complete SysEx messages held in a byte sequence (a dump, a raw .syx file, a MIDI file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "midi/mks/MksTypes.h"

namespace cv9::mks {

// Calls fn(std::span<const std::uint8_t> message) for each message from an F0 to the next F7, both
// included, in order. Bytes between messages are skipped; an F0 without a later F7 ends the scan.
template <typename Fn>
void forEachSysExMessage(std::span<const std::uint8_t> bytes, Fn&& fn)
{
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes[pos] != kSysExStart) {
      ++pos;
      continue;
    }
    std::size_t end = pos + 1;
    while (end < bytes.size() && bytes[end] != kSysExEnd)
      ++end;
    if (end >= bytes.size())
      return;
    fn(bytes.subspan(pos, end - pos + 1));
    pos = end + 1;
  }
}

// True for a message whose bytes 1 and 2 are 41 42 (a DAT, whatever its state).
inline bool looksLikeDat(std::span<const std::uint8_t> message)
{
  return message.size() >= 3 && message[1] == kRolandId && message[2] == static_cast<std::uint8_t>(Opcode::Dat);
}

} // namespace cv9::mks
