// The DAT messages of a dump file to send to the MKS-80, found where they stand in the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cv9::mks {

// One message inside a payload: bytes offset .. offset + length - 1.
struct DatFrameRef {
  std::size_t offset;
  std::size_t length;
};

// Every complete F0..F7 message longer than 3 bytes whose bytes 1 and 2 are 41 42, in order, as it
// stands (its length and contents are not checked). A Standard MIDI File holds none: there a SysEx
// event is F0, a length, then the bytes after F0; the page takes the messages out first.
std::vector<DatFrameRef> FindDatFrames(std::span<const std::uint8_t> payload);

} // namespace cv9::mks
