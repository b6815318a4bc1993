// The input ring between the MIDI library's thread and the UI thread.
#include "midi/ports/MidiInputQueue.h"

#include <algorithm>
#include <cstring>

#include "platform/SignalStack.h"

namespace cv9::midi {

namespace {
constexpr std::size_t kHeader = sizeof(std::uint32_t); // each message's length, before it
} // namespace

// The ring is allocated only here, so Push never allocates. `bytes` must be nonzero because
// positions are taken modulo it, and larger than the header for any message to fit.
MidiInputQueue::MidiInputQueue(std::size_t messageLimit, std::size_t bytes)
    : mLimit(messageLimit), mSize(bytes), mRing(new std::uint8_t[bytes])
{}

// This splits a copy that crosses the end of the ring. With size 16, position 30 and length 6,
// start is 14: two bytes land at 14..15 and four at 0..3. When nothing wraps, the second memcpy
// copies zero bytes.
void MidiInputQueue::CopyIn(std::size_t at, const std::uint8_t* bytes, std::size_t length) noexcept
{
  const std::size_t start = at % mSize;
  const std::size_t first = std::min(length, mSize - start);
  std::memcpy(mRing.get() + start, bytes, first);
  std::memcpy(mRing.get(), bytes + first, length - first);
}

void MidiInputQueue::CopyOut(std::size_t at, std::uint8_t* bytes, std::size_t length) const noexcept
{
  const std::size_t start = at % mSize;
  const std::size_t first = std::min(length, mSize - start);
  std::memcpy(bytes, mRing.get() + start, first);
  std::memcpy(bytes + first, mRing.get(), length - first);
}

bool MidiInputQueue::Push(const std::uint8_t* bytes, std::size_t length) noexcept
{
  // A message must fit in the whole ring together with its four-byte length header.
  if (!bytes || length == 0 || length > mSize - kHeader)
    return false;
  const std::size_t written = mWritten.load(std::memory_order_relaxed);
  const std::size_t pushed = mPushed.load(std::memory_order_relaxed);
  // The free bytes are the size minus the unread span; the unsigned difference stays right even
  // when the positions wrap around size_t. Both the byte room and the message count limit must
  // allow the message.
  if (mSize - (written - mRead.load(std::memory_order_acquire)) < kHeader + length ||
      pushed - mPopped.load(std::memory_order_acquire) >= mLimit)
    return false;
  const auto header = static_cast<std::uint32_t>(length);
  CopyIn(written, reinterpret_cast<const std::uint8_t*>(&header), kHeader);
  CopyIn(written + kHeader, bytes, length);
  // The bytes are written before the position is published with release, so a Pop that acquires
  // this value sees the whole message.
  mWritten.store(written + kHeader + length, std::memory_order_release);
  mPushed.store(pushed + 1, std::memory_order_release);
  return true;
}

bool MidiInputQueue::Pop(std::vector<std::uint8_t>& message)
{
  message.clear();
  const std::size_t read = mRead.load(std::memory_order_relaxed);
  if (read == mWritten.load(std::memory_order_acquire))
    return false;
  std::uint32_t length = 0;
  CopyOut(read, reinterpret_cast<std::uint8_t*>(&length), kHeader);
  // This may allocate, which is why only the UI side pops.
  message.resize(length);
  CopyOut(read + kHeader, message.data(), length);
  // Releasing the read position hands the space back to Push only after the bytes were copied out.
  mRead.store(read + kHeader + length, std::memory_order_release);
  mPopped.store(mPopped.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  return true;
}

void OnInputThreadMessage(double, std::vector<unsigned char>* message, void* queue)
{
  platform::UseThreadSignalStack();
  // Push's result is dropped, so a full ring loses the message without any log on this thread.
  if (message && queue)
    static_cast<MidiInputQueue*>(queue)->Push(message->data(), message->size());
}

} // namespace cv9::midi
