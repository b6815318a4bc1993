// The ring between a hardware input port's thread and the UI thread's poll: messages whole and in
// order across the ring's end, what is dropped, and the input thread under load beside the
// consumer (label tsan): nothing allocated there, and the thread has an alternate signal stack.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "midi/ports/MidiInputQueue.h"
#include "platform/SignalStack.h"
#include "tests/support/AllocationHook.h"

namespace cv9::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Message `n`: its length follows from n (1..300 bytes), its bytes from n and their place.
Bytes Message(int n)
{
  Bytes m(1 + static_cast<std::size_t>(n * 37) % 300);
  for (std::size_t i = 0; i < m.size(); ++i)
    m[i] = static_cast<std::uint8_t>(n + i * 3);
  return m;
}

TEST(MidiInputQueue, KeepsMessagesWholeAndInOrderAndDropsWhatDoesNotFit)
{
  // 64 bytes: the messages wrap around the ring's end again and again.
  MidiInputQueue queue(3, 64);
  Bytes out{1, 2};
  EXPECT_FALSE(queue.Pop(out));
  EXPECT_TRUE(out.empty());
  for (int n = 0; n < 50; ++n) {
    const Bytes a(1 + n % 13, static_cast<std::uint8_t>(n));
    const Bytes b(1 + n % 7, static_cast<std::uint8_t>(~n));
    ASSERT_TRUE(queue.Push(a.data(), a.size()));
    ASSERT_TRUE(queue.Push(b.data(), b.size()));
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out, a);
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out, b);
  }
  const Bytes small(10, 7), fits(60, 8), tooLong(61, 9);
  EXPECT_FALSE(queue.Push(small.data(), 0)) << "empty";
  EXPECT_FALSE(queue.Push(nullptr, 3));
  EXPECT_FALSE(queue.Push(tooLong.data(), tooLong.size())) << "longer than the ring holds";
  ASSERT_TRUE(queue.Push(fits.data(), fits.size()));
  EXPECT_FALSE(queue.Push(small.data(), 1)) << "no room left";
  ASSERT_TRUE(queue.Pop(out));
  EXPECT_EQ(out, fits);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(queue.Push(small.data(), small.size()));
  EXPECT_FALSE(queue.Push(small.data(), small.size())) << "the message limit";
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(queue.Pop(out));
  EXPECT_FALSE(queue.Pop(out));
}

TEST(MidiInputQueue, TheInputThreadAndThePollMeetOnlyInTheRing)
{
  constexpr int kMessages = 20000;
  MidiInputQueue queue(100);
  std::vector<Bytes> messages;
  for (int n = 0; n < kMessages; ++n)
    messages.push_back(Message(n));
  std::atomic<bool> done{false};
  std::atomic<std::size_t> allocations{0};
  std::atomic<bool> signalStack{false};
  std::thread input([&] {
    // The first message gives the thread its signal stack (allocated once); then nothing.
    OnInputThreadMessage(0.0, &messages[0], &queue);
    cv9::test::ScopedAllocationCounter counter;
    for (int n = 1; n < kMessages; ++n) {
      OnInputThreadMessage(0.0, &messages[static_cast<std::size_t>(n)], &queue);
      if (n % 64 == 0)
        std::this_thread::yield();
    }
    allocations = counter.Allocations();
    signalStack = platform::ThreadHasSignalStack();
    done = true;
  });
  // Messages arrive whole and in order; a full ring drops whole messages only.
  int received = 0;
  std::size_t next = 0;
  bool inOrder = true;
  Bytes out;
  for (;;) {
    const bool finished = done.load();
    if (!queue.Pop(out)) {
      if (finished)
        break;
      std::this_thread::yield();
      continue;
    }
    while (next < messages.size() && messages[next] != out)
      ++next;
    inOrder = inOrder && next < messages.size();
    ++next;
    ++received;
  }
  input.join();
  EXPECT_TRUE(inOrder) << "a message that was never sent, cut, or out of order";
  EXPECT_GT(received, 0);
  EXPECT_EQ(allocations.load(), 0u) << "the input thread allocates nothing";
  EXPECT_TRUE(signalStack.load()) << "the input thread reports its own faults";
}

} // namespace
} // namespace cv9::midi
