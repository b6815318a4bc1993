// Moving the state chunk through the host's IBStream.
#pragma once

#include "framework/base/IByteChunk.h"
#include "pluginterfaces/base/ibstream.h"

namespace iplug {

class Vst3StateStream {
public:
  // Appends everything left in the stream to chunk. False when the stream fails or the chunk
  // cannot grow.
  static bool Read(Steinberg::IBStream* stream, IByteChunk& chunk);
  // Writes the whole chunk. False when the stream takes less than all of it.
  static bool Write(Steinberg::IBStream* stream, const IByteChunk& chunk);
};

} // namespace iplug
