// IPlugQueue on one thread: full/drop, order across wrap-arounds, whole records.
#include "framework/base/IPlugQueue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/base/IPlugStructs.h"

namespace iplug {
namespace {

TEST(IPlugQueue, HoldsExactlyItsCapacityAndDropsWhenFull)
{
  // The queue is built with room for 3 items, and Capacity reports that same number.
  IPlugQueue<int> q(3);
  EXPECT_EQ(q.Capacity(), 3u);
  EXPECT_TRUE(q.Push(1));
  EXPECT_TRUE(q.Push(2));
  EXPECT_TRUE(q.Push(3));
  // The fourth push is refused, and the queue keeps the three items it already holds.
  EXPECT_FALSE(q.Push(4)) << "a full ring must refuse, not overwrite";
  EXPECT_EQ(q.ElementsAvailable(), 3u);

  int v = 0;
  for (int expected : {1, 2, 3}) {
    ASSERT_TRUE(q.Pop(v));
    EXPECT_EQ(v, expected);
  }
  v = -7;
  EXPECT_FALSE(q.Pop(v));
  EXPECT_EQ(v, -7) << "a failed Pop leaves the target alone";
  EXPECT_EQ(q.ElementsAvailable(), 0u);
}

TEST(IPlugQueue, KeepsOrderAcrossManyWrapArounds)
{
  // Capacity 4 is 5 slots; uneven push/pop runs move the indexes across the end many times.
  IPlugQueue<int> q(4);
  int next = 0;
  int expected = 0;
  for (int round = 0; round < 200; ++round) {
    // Each round pushes 1 to 4 items and pops 1 + (round * 7) % 4; for example, round 1 pushes 2
    // and tries to pop 4, so the queue often runs empty and sometimes fills.
    const int pushes = 1 + round % 4;
    for (int i = 0; i < pushes; ++i) {
      // A refused push leaves next unchanged, so the same value is offered again in the next
      // round.
      if (q.Push(next))
        ++next;
    }
    ASSERT_LE(q.ElementsAvailable(), 4u);
    const int pops = 1 + (round * 7) % 4;
    for (int i = 0; i < pops; ++i) {
      int v = -1;
      if (!q.Pop(v))
        break;
      ASSERT_EQ(v, expected++);
    }
  }
  int v = -1;
  while (q.Pop(v))
    ASSERT_EQ(v, expected++);
  // Every accepted value came out once and in order, so the expected counter ends equal to next.
  EXPECT_EQ(expected, next) << "every accepted item comes out exactly once";
  EXPECT_GT(next, 100);
}

TEST(IPlugQueue, CarriesWholeRecords)
{
  // SysExData is a fixed-size record, so a push and a pop move it whole, including all
  // kSysExDataMaxBytes data bytes.
  IPlugQueue<SysExData> q(2);
  SysExData in;
  in.mOffset = 17;
  in.mSize = kSysExDataMaxBytes;
  for (int i = 0; i < kSysExDataMaxBytes; ++i)
    in.mData[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(q.Push(in));
  SysExData out;
  ASSERT_TRUE(q.Pop(out));
  EXPECT_EQ(out.mOffset, 17);
  EXPECT_EQ(out.mSize, kSysExDataMaxBytes);
  EXPECT_EQ(0, std::memcmp(in.mData, out.mData, sizeof in.mData));
}

} // namespace
} // namespace iplug
