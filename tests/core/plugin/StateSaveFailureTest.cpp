// A state save that runs out of memory answers failure and writes nothing: the chunk refuses to
// grow at every byte of the state in turn.
#include <gtest/gtest.h>

#include <vector>

#include "tests/core/plugin/PluginTestSupport.h"
#include "tests/support/AllocationHook.h"

namespace cv9::test {
namespace {

using Host = PluginHost<Corvel9>;

// An empty chunk with room for exactly `bytes` bytes: growing past them allocates.
iplug::IByteChunk ChunkWithRoomFor(int bytes)
{
  iplug::IByteChunk chunk;
  chunk.Resize(bytes);
  chunk.Clear();
  return chunk;
}

TEST(Corvel9StateSave, AChunkThatCannotGrowAnywhereGivesFailureAndNoBytes)
{
  Host host;
  host.SetPlain(kParamBalance, 0.25);
  const std::vector<std::uint8_t> reference = host.SaveState();
  ASSERT_GT(reference.size(), 2900u);
  const int size = static_cast<int>(reference.size());

  // The allocations of a save whose chunk has room: the texts, made before anything is written.
  std::size_t textAllocations = 0;
  {
    iplug::IByteChunk roomy = ChunkWithRoomFor(size);
    ScopedAllocationCounter counter;
    ASSERT_TRUE(host.P().GetState(roomy));
    textAllocations = counter.Allocations();
    ASSERT_EQ(std::vector<std::uint8_t>(roomy.GetData(), roomy.GetData() + roomy.Size()), reference);
  }

  // The growth past the room is the first allocation after the texts.
  for (int room = 0; room < size; ++room) {
    iplug::IByteChunk chunk = ChunkWithRoomFor(room);
    bool saved = true;
    {
      ScopedAllocationFailure failure(textAllocations + 1);
      saved = host.P().GetState(chunk);
      ASSERT_TRUE(failure.Reached()) << room;
    }
    ASSERT_FALSE(saved) << "room for " << room << " bytes";
    ASSERT_EQ(chunk.Size(), 0) << room;
  }
}

} // namespace
} // namespace cv9::test
