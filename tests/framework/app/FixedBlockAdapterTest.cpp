// Callbacks of any size reach the processor as 64-frame blocks, sample for sample what a host of
// 64-frame blocks would get, without allocating.
#include <gtest/gtest.h>

#include <vector>

#include "framework/app/FixedBlockAdapter.h"
#include "tests/support/AllocationHook.h"

namespace iplug {
namespace {

constexpr int kBlock = FixedBlockAdapter::kBlockSize;

// A processor whose output depends on where a block starts: each output frame is its input plus
// the block's number and the frame's place in it, so a block cut anywhere else shows at once.
class NumberingProcessor : public IFixedBlockProcessor {
public:
  void ProcessFixedBlock(double* const* in, double* const* out) override
  {
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kBlock; ++i)
        out[c][i] = in[c][i] * (c + 1) + mBlocks * 1000.0 + i;
    ++mBlocks;
  }
  int mBlocks = 0;
};

double Input(int channel, int frame) { return channel * 0.5 + frame * 0.001; }

// What a host that calls in 64-frame blocks gets for `total` frames, channel by channel.
std::vector<std::vector<double>> Reference(int total)
{
  NumberingProcessor p;
  std::vector<std::vector<double>> out(2, std::vector<double>(total));
  double in[2][kBlock], o[2][kBlock];
  double* ip[2] = {in[0], in[1]};
  double* op[2] = {o[0], o[1]};
  for (int start = 0; start + kBlock <= total; start += kBlock) {
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kBlock; ++i)
        in[c][i] = Input(c, start + i);
    p.ProcessFixedBlock(ip, op);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kBlock; ++i)
        out[c][start + i] = o[c][i];
  }
  return out;
}

TEST(FixedBlockAdapter, AnyCallbackSizeGivesThe64FrameBlocksExactly)
{
  struct Case {
    int callbackFrames;
    int latency;
  };
  const Case cases[] = {{32, 64}, {64, 0}, {96, 64}, {256, 0}, {1000, 64}};
  for (const Case& c : cases) {
    const int callbacks = 6;
    const int total = c.callbackFrames * callbacks;
    const auto expected = Reference(total);
    FixedBlockAdapter adapter;
    adapter.Reset(2, 2);
    NumberingProcessor processor;
    std::vector<double> in(2 * c.callbackFrames), out(2 * c.callbackFrames);
    std::size_t allocations = 0;
    for (int k = 0; k < callbacks; ++k) {
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.callbackFrames; ++i)
          in[ch * c.callbackFrames + i] = Input(ch, k * c.callbackFrames + i);
      {
        cv9::test::ScopedAllocationCounter counter;
        adapter.Process(in.data(), 2, out.data(), 2, c.callbackFrames, processor);
        allocations += counter.Allocations();
      }
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.callbackFrames; ++i) {
          const int n = k * c.callbackFrames + i;
          const double want = n < c.latency ? 0.0 : expected[ch][n - c.latency];
          // Only whole blocks exist in the reference; frames after the last one are not compared.
          if (n - c.latency < total / kBlock * kBlock) {
            ASSERT_EQ(out[ch * c.callbackFrames + i], want)
                << c.callbackFrames << "-frame callbacks, channel " << ch << ", frame " << n;
          }
        }
    }
    EXPECT_EQ(adapter.Latency(), c.latency) << c.callbackFrames;
    EXPECT_EQ(allocations, 0u) << c.callbackFrames;
  }
}

TEST(FixedBlockAdapter, MissingDeviceChannelsAreSilentAndExtraOnesWrittenSilent)
{
  FixedBlockAdapter adapter;
  adapter.Reset(2, 2);
  NumberingProcessor processor;
  std::vector<double> in(kBlock, 1.0);
  std::vector<double> out(3 * kBlock, -1.0);
  adapter.Process(in.data(), 1, out.data(), 3, kBlock, processor);
  EXPECT_EQ(out[0], 1.0) << "left input 1.0 once";
  EXPECT_EQ(out[kBlock], 0.0) << "the right input the device lacks is silent";
  EXPECT_EQ(out[2 * kBlock], 0.0);
  EXPECT_EQ(out[3 * kBlock - 1], 0.0) << "a device output the processor lacks is silent";

  adapter.Reset(2, 2);
  EXPECT_EQ(adapter.Latency(), 0) << "a reset returns to cutting in place";
}

} // namespace
} // namespace iplug
