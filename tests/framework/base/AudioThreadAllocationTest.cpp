// Proves the queues the audio thread uses allocate nothing within their storage.
#include <gtest/gtest.h>

#include "framework/base/IMidiQueue.h"
#include "framework/base/IPlugQueue.h"
#include "tests/support/AllocationHook.h"

namespace iplug {
namespace {

// The audio thread allocates nothing; the sorted MIDI queue growing past its storage is the one
// documented exception.
TEST(AudioThreadAllocation, QueuesWithinTheirStorageAllocateNothing)
{
  IMidiQueue midi;
  IPlugQueue<IMidiMsg> ring(64);
  cv9::test::ScopedAllocationCounter counter;
  for (int block = 0; block < 8; ++block) {
    for (int i = 0; i < 300; ++i) // many blocks' worth through the same storage
    {
      IMidiMsg m;
      m.mOffset = (i * 37) % 64;
      ASSERT_TRUE(midi.Add(m));
      ring.Push(m);
    }
    for (int i = 0; i < 290; ++i) // ten stay queued into the next block
      midi.Remove();
    IMidiMsg out;
    while (ring.Pop(out)) {}
    midi.Flush(64);
  }
  EXPECT_EQ(counter.Allocations(), 0u);

  IMidiQueue full;
  cv9::test::ScopedAllocationCounter growth;
  for (int i = 0; i <= IMidiQueue::kDefaultSize; ++i)
    full.Add(IMidiMsg{});
  EXPECT_EQ(growth.Allocations(), 1u) << "one allocation when the 513th message arrives";
}

} // namespace
} // namespace iplug
