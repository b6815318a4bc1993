// The sorted MIDI queue of the audio thread: messages kept in order of their sample offset
// (equal offsets in arrival order), consumed from the front, flushed at the end of each block.
#pragma once

#include <vector>

#include "framework/base/IPlugStructs.h"

namespace iplug {

class IMidiQueue {
public:
  // Storage reserved at construction, and the step by which a full queue grows.
  static constexpr int kDefaultSize = 512;
  static constexpr int kGrowBy = 512;

  explicit IMidiQueue(int size = kDefaultSize);

  // Inserts after every queued message whose offset is not greater than msg's. When the storage
  // is full it first drops the consumed front; when nothing was consumed it grows by kGrowBy
  // (the one allocation the audio thread may make). False when growing failed: the message is lost.
  bool Add(const IMidiMsg& msg);

  // Drops the front message (no-op when empty).
  void Remove();

  bool Empty() const { return mFront == mBack; }

  // Messages waiting.
  int ToDo() const { return mBack - mFront; }

  // Slots of storage now held (grows by kGrowBy).
  int GetSize() const { return static_cast<int>(mBuf.size()); }

  // The front message. Call only when !Empty(); an empty queue answers a zero message.
  const IMidiMsg& Peek() const;

  // End of a block of nFrames: drops consumed messages and moves the rest nFrames earlier.
  void Flush(int nFrames);

  // Forgets every message; the storage stays.
  void Clear() { mFront = mBack = 0; }

private:
  void Compact();

  std::vector<IMidiMsg> mBuf;
  int mFront = 0;
  int mBack = 0;
};

} // namespace iplug
