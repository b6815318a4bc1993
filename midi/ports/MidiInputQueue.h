// What a hardware input port receives, handed from the MIDI library's input thread to the UI
// thread's poll: a fixed ring of bytes with one producer and one consumer that meet only through
// atomic positions. The producer side allocates, locks and logs nothing (under JACK it runs on the
// server's process thread). A message that finds the ring full is dropped, as the library's own
// queue drops messages past its limit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cv9::midi {

class MidiInputQueue {
public:
  // Room for the MKS-80's whole dump and more, in messages of any length up to this size.
  static constexpr std::size_t kBytes = 64 * 1024;

  explicit MidiInputQueue(std::size_t messageLimit, std::size_t bytes = kBytes);
  MidiInputQueue(const MidiInputQueue&) = delete;
  MidiInputQueue& operator=(const MidiInputQueue&) = delete;

  // Input thread: false when the message was dropped (empty, too long, or the ring full).
  bool Push(const std::uint8_t* bytes, std::size_t length) noexcept;
  // UI thread: the oldest message (true), or false with `message` empty.
  bool Pop(std::vector<std::uint8_t>& message);

private:
  void CopyIn(std::size_t at, const std::uint8_t* bytes, std::size_t length) noexcept;
  void CopyOut(std::size_t at, std::uint8_t* bytes, std::size_t length) const noexcept;

  const std::size_t mLimit;
  const std::size_t mSize;
  std::unique_ptr<std::uint8_t[]> mRing;
  // Both positions only grow; a byte's place is its position modulo the size.
  std::atomic<std::size_t> mWritten{0};
  std::atomic<std::size_t> mRead{0};
  std::atomic<std::size_t> mPushed{0};
  std::atomic<std::size_t> mPopped{0};
};

// The library's input callback (RtMidiIn::RtMidiCallback): gives the thread that runs it an
// alternate signal stack, so a fault there is reported like one on the main thread, then queues
// the message in the MidiInputQueue `queue`.
void OnInputThreadMessage(double timeStamp, std::vector<unsigned char>* message, void* queue);

} // namespace cv9::midi
