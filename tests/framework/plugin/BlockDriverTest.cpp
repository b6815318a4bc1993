// Delivery order inside a block, and an audio path that allocates nothing.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/formats/IPlugVST3.h"
#include "framework/plugin/BlockDriver.h"
#include "tests/framework/testhost/TestPlug.h"
#include "tests/support/AllocationHook.h"

namespace iplug::test {
namespace {

// The casts keep only the low byte, so callers pass status and data bytes in 0..255.
IMidiMsg Msg(int offset, int status, int d1, int d2)
{
  IMidiMsg m;
  m.mOffset = offset;
  m.mStatus = static_cast<std::uint8_t>(status);
  m.mData1 = static_cast<std::uint8_t>(d1);
  m.mData2 = static_cast<std::uint8_t>(d2);
  return m;
}

// The editor's queued MIDI goes first, with offsets forced to 0. Host events follow, stably sorted
// by offset: the SysEx at 3 falls between the offset-0 and offset-5 messages. An offset past the
// block length is still delivered. ProcessBlock runs last.
TEST(BlockDriver, EditorMidiThenHostEventsByOffsetThenBlock)
{
  std::unique_ptr<TestPlugVST3> plug(ConstructPlugLocked<TestPlugVST3>(InstanceInfo{}));
  plug->SendMidiMsgFromUI(Msg(99, 0xB0, 1, 64)); // the editor's offset is replaced by 0
  plug->SendMidiMsgFromUI(Msg(0, 0x90, 61, 1));

  const std::uint8_t sysexBytes[6] = {0xF0, 0x41, 0x10, 0x20, 0x30, 0xF7};
  ISysEx sx;
  sx.mOffset = 3;
  sx.mData = sysexBytes;
  sx.mSize = 6;
  // Arrival order; equal offsets must keep it.
  std::vector<BlockEvent> events = {
      BlockEvent::Midi(Msg(5, 0x90, 60, 100)),
      BlockEvent::Midi(Msg(0, 0x80, 50, 0)),
      BlockEvent::Midi(Msg(5, 0x90, 64, 100)),
      BlockEvent::SysEx(sx),
      BlockEvent::Midi(Msg(0, 0xE0, 0, 64)),
      BlockEvent::Midi(Msg(40, 0x80, 60, 0)), // beyond the block: still delivered, in order
  };

  std::array<sample, 16> left{}, right{};
  sample* outputs[2] = {left.data(), right.data()};
  // Inputs are null, and 16 is the frame count for both output buffers.
  BlockDriver::Run(*plug, *plug, events, nullptr, outputs, 16);

  const std::vector<std::string> expected = {
      "Midi(0,B0,1,64)",   "Midi(0,90,61,1)",                 // editor
      "Midi(0,80,50,0)",   "Midi(0,E0,0,64)",   "SysEx(3,6)", // host, by offset
      "Midi(5,90,60,100)", "Midi(5,90,64,100)", "Midi(40,80,60,0)", "ProcessBlock(16)",
  };
  EXPECT_EQ(plug->Calls(), expected);
  // Checking the last frame confirms that ProcessBlock wrote through all 16 frames of the buffers
  // passed to Run.
  EXPECT_DOUBLE_EQ(left[15], 0.5);

  // The editor ring is empty now: the next block sees only its own events.
  plug->ClearCalls();
  BlockDriver::Run(*plug, *plug, {}, nullptr, outputs, 16);
  EXPECT_EQ(plug->Calls(), std::vector<std::string>{"ProcessBlock(16)"});
}

// Offsets (i * 7) % 5 spread 200 events over 0..4, 40 per offset. data1 = i % 128 and data2 = 1 +
// i / 128 encode the arrival index; for example, i = 130 gives data1 2 and data2 2.
TEST(BlockDriver, SortIsStableForManyEqualOffsets)
{
  std::vector<BlockEvent> events;
  for (int i = 0; i < 200; ++i)
    events.push_back(BlockEvent::Midi(Msg((i * 7) % 5, 0x90, i % 128, 1 + i / 128)));
  BlockDriver::SortByOffset(events);
  for (std::size_t i = 1; i < events.size(); ++i) {
    const IMidiMsg& a = events[i - 1].mMidi;
    const IMidiMsg& b = events[i].mMidi;
    ASSERT_LE(a.mOffset, b.mOffset);
    if (a.mOffset == b.mOffset) // arrival index = (data2 - 1) * 128 + data1
    {
      // Within one offset, arrival order must be preserved, so the decoded index must strictly
      // increase.
      ASSERT_LT((a.mData2 - 1) * 128 + a.mData1, (b.mData2 - 1) * 128 + b.mData1);
    }
  }
}

// Records into fixed storage only, so any allocation seen comes from the framework.
class QuietPlug : public IPlugVST3 {
public:
  // Every override only bumps an int member, so nothing in the plug itself allocates.
  explicit QuietPlug(const InstanceInfo& info) : IPlugVST3(info, TestConfig()) {}
  void ProcessMidiMsg(const IMidiMsg&) override { ++mMidi; }
  void ProcessSysEx(const ISysEx&) override { ++mSysEx; }
  void ProcessBlock(sample**, sample**, int) override { ++mBlocks; }
  void OnParamChange(int) override { ++mChanges; }
  int mMidi = 0, mSysEx = 0, mBlocks = 0, mChanges = 0;
};

// 100 host events in reverse offset order (99 down to 0) force the sort to do real work. 10 editor
// notes plus 100 host events give 110 ProcessMidiMsg calls, and two parameter points give two
// OnParamChange calls.
TEST(BlockDriver, AudioPathAllocatesNothing)
{
  std::unique_ptr<QuietPlug> plug(ConstructPlugLocked<QuietPlug>(InstanceInfo{}));
  for (int i = 0; i < 10; ++i)
    plug->SendMidiMsgFromUI(Msg(0, 0x90, 60 + i, 100));
  std::vector<BlockEvent> events;
  for (int i = 0; i < 100; ++i)
    events.push_back(BlockEvent::Midi(Msg(99 - i, 0x90, 60, 100)));

  {
    // Only allocations made while the counter is in scope are counted, so setup outside this block
    // is excluded.
    cv9::test::ScopedAllocationCounter counter;
    plug->ProcessParamPoint(kLevel, 0.9, 0);
    plug->ProcessParamPoint(kMode, 1.0, 4);
    // Offsets up to 99 exceed the 64-frame block, yet every event must still reach ProcessMidiMsg.
    plug->ProcessHostBlock(events, nullptr, nullptr, 64);
    IMidiMsg out = Msg(0, 0xB0, 7, 100);
    plug->SendMidiMsg(out);
    // Outgoing messages must not loop back into ProcessMidiMsg; mMidi stays at 110.
    plug->SendMidiMsgFromProcessor(out);
    EXPECT_EQ(counter.Allocations(), 0u);
  }
  EXPECT_EQ(plug->mMidi, 110);
  EXPECT_EQ(plug->mBlocks, 1);
  EXPECT_EQ(plug->mChanges, 2);
}

} // namespace
} // namespace iplug::test
