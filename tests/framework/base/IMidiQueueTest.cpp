// IMidiQueue: offset order, compaction before growth, growth by 512, flush; IMidiMsg helpers.
#include "framework/base/IMidiQueue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace iplug {
namespace {

// The tag goes into the first data byte, so each message can be told apart after sorting.
IMidiMsg Msg(int offset, int tag)
{
  IMidiMsg m;
  m.mOffset = offset;
  m.mStatus = 0x90;
  m.mData1 = static_cast<std::uint8_t>(tag);
  m.mData2 = 100;
  return m;
}

// Drains the queue into (offset, tag) pairs.
std::vector<std::pair<int, int>> Drain(IMidiQueue& q)
{
  std::vector<std::pair<int, int>> out;
  while (!q.Empty()) {
    out.emplace_back(q.Peek().mOffset, q.Peek().mData1);
    q.Remove();
  }
  return out;
}

TEST(IMidiQueue, KeepsOffsetOrderWithEqualOffsetsInArrivalOrder)
{
  struct Case {
    const char* what;
    std::vector<int> offsets; // tag = arrival index
    std::vector<std::pair<int, int>> expected;
  };
  // In "mixed", offset 1 arrives as tags 1 and 5 and drains in that order, ahead of offset 3 (tag
  // 4) and offset 5 (tags 0 and 2).
  const Case cases[] = {
      {"in order", {0, 1, 2}, {{0, 0}, {1, 1}, {2, 2}}},
      {"reversed", {9, 5, 0}, {{0, 2}, {5, 1}, {9, 0}}},
      {"equal offsets", {3, 3, 3}, {{3, 0}, {3, 1}, {3, 2}}},
      {"mixed", {5, 1, 5, 0, 3, 1}, {{0, 3}, {1, 1}, {1, 5}, {3, 4}, {5, 0}, {5, 2}}},
      {"late equal joins its group's end", {2, 7, 2}, {{2, 0}, {2, 2}, {7, 1}}},
  };
  for (const Case& c : cases) {
    IMidiQueue q;
    for (std::size_t i = 0; i < c.offsets.size(); ++i)
      ASSERT_TRUE(q.Add(Msg(c.offsets[i], static_cast<int>(i))));
    EXPECT_EQ(Drain(q), c.expected) << c.what;
  }
}

TEST(IMidiQueue, InsertsBehindTheConsumedFrontOnly)
{
  // A message earlier than one already consumed must not slip in front of the read position.
  IMidiQueue q;
  // The first message at offset 10 is removed below, so the read position moves onto offset 20.
  q.Add(Msg(10, 0));
  q.Add(Msg(20, 1));
  q.Remove();
  // Offset 5 sorts ahead of 20 but not ahead of the read position, so it comes out next.
  q.Add(Msg(5, 2));
  EXPECT_EQ(Drain(q), (std::vector<std::pair<int, int>>{{5, 2}, {20, 1}}));
}

TEST(IMidiQueue, CompactsBeforeItGrows)
{
  IMidiQueue q;
  ASSERT_EQ(q.GetSize(), IMidiQueue::kDefaultSize);
  // 512 messages fill the default storage exactly, as the GetSize check later confirms.
  for (int i = 0; i < 512; ++i)
    ASSERT_TRUE(q.Add(Msg(i, i & 0x7F)));
  for (int i = 0; i < 100; ++i)
    q.Remove();
  // This 513th message fits only because the 100 consumed slots are reclaimed first.
  ASSERT_TRUE(q.Add(Msg(1000, 1)));
  EXPECT_EQ(q.GetSize(), 512) << "the consumed front makes room, no allocation";
  // 512 - 100 + 1 = 413 messages are still waiting.
  EXPECT_EQ(q.ToDo(), 413);
  // Offsets 0 to 99 were consumed, so the front is the message with offset 100.
  EXPECT_EQ(q.Peek().mOffset, 100);
}

TEST(IMidiQueue, GrowsBy512WhenNothingWasConsumed)
{
  IMidiQueue q;
  for (int i = 0; i < 512; ++i)
    ASSERT_TRUE(q.Add(Msg(600 - i, 0))); // reversed: every add walks the whole queue
  EXPECT_EQ(q.GetSize(), 512);
  // With nothing consumed, the 513th message makes the storage grow by 512 to 1024.
  ASSERT_TRUE(q.Add(Msg(0, 1)));
  EXPECT_EQ(q.GetSize(), 1024);
  for (int i = 0; i < 512; ++i)
    ASSERT_TRUE(q.Add(Msg(700, 2)));
  // 513 + 512 = 1025 messages exceed 1024, so the storage grows once more to 1536.
  EXPECT_EQ(q.GetSize(), 1536);
  EXPECT_EQ(q.ToDo(), 1025);
  // The drain checks that offsets never decrease, even across both growths.
  int last = -1;
  while (!q.Empty()) {
    ASSERT_GE(q.Peek().mOffset, last);
    last = q.Peek().mOffset;
    q.Remove();
  }
}

TEST(IMidiQueue, FlushDropsConsumedAndShiftsTheRest)
{
  IMidiQueue q;
  // Tags are the offsets masked to 7 bits, so offset 200 carries 72.
  for (int offset : {3, 40, 64, 70, 200})
    q.Add(Msg(offset, offset & 0x7F));
  q.Remove(); // 3 handled in this block
  q.Remove(); // 40 handled
  // Flush(64) drops the two consumed messages and subtracts 64 from the rest: 64 becomes 0, 70
  // becomes 6 and 200 becomes 136.
  q.Flush(64);
  EXPECT_EQ(Drain(q), (std::vector<std::pair<int, int>>{{0, 64}, {6, 70}, {136, 200 & 0x7F}}));

  // After a flush, new messages still sort against the shifted ones.
  q.Add(Msg(10, 1));
  q.Add(Msg(2, 2));
  // Flush(0) shifts nothing, leaving the order set by Add.
  q.Flush(0);
  EXPECT_EQ(Drain(q), (std::vector<std::pair<int, int>>{{2, 2}, {10, 1}}));
}

TEST(IMidiQueue, ClearAndEmptyPeek)
{
  IMidiQueue q;
  q.Add(Msg(1, 1));
  q.Clear();
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.Peek().mStatus, 0) << "Peek on an empty queue must not read stale storage";
  q.Remove(); // harmless on an empty queue
  EXPECT_EQ(q.ToDo(), 0);
}

TEST(IMidiMsg, ChannelAndStatus)
{
  struct Case {
    std::uint8_t status;
    int channel;
    IMidiMsg::EStatusMsg kind;
  };
  // The channel is the low four bits and the kind comes from the high four; 0xF0 (system) and 0x45
  // (no status bit) give kNone, though 0x45 still reports channel 5.
  const Case cases[] = {
      {0x80, 0, IMidiMsg::kNoteOff},       {0x9F, 15, IMidiMsg::kNoteOn},       {0xA3, 3, IMidiMsg::kPolyAftertouch},
      {0xB0, 0, IMidiMsg::kControlChange}, {0xC1, 1, IMidiMsg::kProgramChange}, {0xD2, 2, IMidiMsg::kChannelAftertouch},
      {0xE0, 0, IMidiMsg::kPitchWheel},    {0xF0, 0, IMidiMsg::kNone},          {0x45, 5, IMidiMsg::kNone},
  };
  for (const Case& c : cases) {
    IMidiMsg m;
    m.mStatus = c.status;
    EXPECT_EQ(m.Channel(), c.channel) << int(c.status);
    EXPECT_EQ(m.StatusMsg(), c.kind) << int(c.status);
  }
}

} // namespace
} // namespace iplug
