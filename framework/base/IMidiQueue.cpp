// Sorted MIDI queue: storage reserved up front, compaction before growth.
#include "framework/base/IMidiQueue.h"

#include <algorithm>
#include <new>

namespace iplug {

IMidiQueue::IMidiQueue(int size) : mBuf(static_cast<std::size_t>(size > 0 ? size : kDefaultSize)) {}

bool IMidiQueue::Add(const IMidiMsg& msg)
{
  if (mBack == GetSize()) {
    if (mFront > 0) {
      Compact();
    } else {
      try {
        mBuf.resize(mBuf.size() + kGrowBy);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
  }

  // Walk back from the end past every message with a later offset, so equal offsets keep their
  // arrival order. Messages mostly arrive in order, so this is usually zero steps.
  int pos = mBack;
  while (pos > mFront && mBuf[pos - 1].mOffset > msg.mOffset) {
    mBuf[pos] = mBuf[pos - 1];
    --pos;
  }
  mBuf[pos] = msg;
  ++mBack;
  return true;
}

void IMidiQueue::Remove()
{
  if (!Empty())
    ++mFront;
}

const IMidiMsg& IMidiQueue::Peek() const
{
  static const IMidiMsg kEmpty{};
  return Empty() ? kEmpty : mBuf[mFront];
}

void IMidiQueue::Flush(int nFrames)
{
  Compact();
  for (int i = 0; i < mBack; ++i)
    mBuf[i].mOffset -= nFrames;
}

void IMidiQueue::Compact()
{
  if (mFront == 0)
    return;
  std::copy(mBuf.begin() + mFront, mBuf.begin() + mBack, mBuf.begin());
  mBack -= mFront;
  mFront = 0;
}

} // namespace iplug
