// Moving the state chunk through the host's IBStream.
#pragma once

#include "framework/base/IByteChunk.h"
#include "pluginterfaces/base/ibstream.h"

namespace iplug {

class Vst3StateStream {
public:
  // The longest state setState takes: far above any real chunk (values, texts and the page's
  // bank state come to well under a megabyte), low enough that a host handing over a damaged or
  // hostile stream cannot make the plug-in hold gigabytes.
  static constexpr int kMaxStateBytes = 64 << 20;

  // Appends everything left in the stream to chunk. False when the stream fails, the chunk cannot
  // grow, or the stream holds more than maxBytes (then read no further than one piece past it).
  static bool Read(Steinberg::IBStream* stream, IByteChunk& chunk, int maxBytes);
  // Writes the whole chunk. False when the stream takes less than all of it.
  static bool Write(Steinberg::IBStream* stream, const IByteChunk& chunk);
};

} // namespace iplug
