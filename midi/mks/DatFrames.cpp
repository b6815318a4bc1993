// The DAT messages of a dump file.
#include "midi/mks/DatFrames.h"

#include "midi/mks/SysExScan.h"

namespace cv9::mks {

std::vector<DatFrameRef> FindDatFrames(std::span<const std::uint8_t> payload)
{
  std::vector<DatFrameRef> frames;
  // The offset is the message span's distance from the payload's start, so each frame refers to
  // the payload's own bytes and holds only while that buffer is unchanged.
  forEachSysExMessage(payload, [&](std::span<const std::uint8_t> message) {
    if (message.size() > 3 && looksLikeDat(message))
      frames.push_back({static_cast<std::size_t>(message.data() - payload.data()), message.size()});
  });
  return frames;
}

} // namespace cv9::mks
