// IBStream reads and writes in bounded pieces.
#include "framework/vst3/Vst3StateStream.h"

#include <algorithm>

namespace iplug {

using namespace Steinberg;

// Appends to chunk and counts maxBytes from the chunk's size on entry. A stream with more than
// maxBytes left fails once a read passes the limit, even though earlier pieces were already
// appended.
bool Vst3StateStream::Read(IBStream* stream, IByteChunk& chunk, int maxBytes)
{
  if (!stream)
    return false;
  std::uint8_t buffer[16384];
  const int start = chunk.Size();
  for (;;) {
    int32 got = 0;
    const tresult result = stream->read(buffer, static_cast<int32>(sizeof buffer), &got);
    if (got < 0 || got > static_cast<int32>(sizeof buffer) || got > maxBytes - (chunk.Size() - start))
      return false;
    if (got > 0 && chunk.PutBytes(buffer, got) == 0)
      return false;
    // Some streams answer the end with kResultFalse, others with kResultOk and nothing read.
    if (result != kResultOk)
      return result == kResultFalse;
    if (got == 0)
      return true;
  }
}

// Writes in pieces of at most 1 MiB and advances by what the stream reports. A write of zero bytes
// fails rather than looping.
bool Vst3StateStream::Write(IBStream* stream, const IByteChunk& chunk)
{
  if (!stream)
    return false;
  const std::uint8_t* data = chunk.GetData();
  int left = chunk.Size();
  while (left > 0) {
    int32 written = 0;
    const int32 piece = std::min(left, 1 << 20);
    if (stream->write(const_cast<std::uint8_t*>(data), piece, &written) != kResultOk || written <= 0 || written > piece)
      return false;
    data += written;
    left -= written;
  }
  return true;
}

} // namespace iplug
