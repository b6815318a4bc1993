// getState / setState: the chunk is the plug-in's own bytes, restores every parameter on a fresh
// instance, tells the host, and survives truncated, garbage and endless input.
#include <algorithm>
#include <random>

#include "framework/vst3/Vst3StateStream.h"
#include "public.sdk/source/common/memorystream.h"

#include "tests/framework/vst3/Vst3TestFixture.h"

namespace iplug::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Moves Level, Mode and Locked in a call of no samples, which changes only parameters. It then
// returns the component's state, so the chunk holds these processor-side values.
std::vector<std::uint8_t> StateWithLevel(HostedPlugin& h, double level, double mode)
{
  TestParameterChanges changes;
  changes.Add(kTestLevel, 0, level);
  changes.Add(kTestMode, 0, mode);
  changes.Add(kTestLocked, 0, 0.123);
  h.plug.Process(0, nullptr, &changes);
  return h.plug.GetState();
}

TEST(Vst3State, RoundTripRestoresEveryParameterOnAFreshInstance)
{
  HostedPlugin a(SynthBinary());
  ASSERT_EQ(a.plug.Setup(48000.0, 64, true), kResultOk);
  const auto state = StateWithLevel(a, 0.73, 1.0);
  // Exactly the plug-in's bytes: its marker text first, no framework header.
  ASSERT_GE(state.size(), 4u + 9u + 5u * 8u);
  EXPECT_EQ(std::string(state.begin() + 4, state.begin() + 13), "vst3-test");

  HostedPlugin b(SynthBinary());
  ASSERT_EQ(b.plug.Setup(48000.0, 64, true), kResultOk);
  // Clears the handler's record so that only calls caused by SetState are checked.
  b.plug.Handler().Take();
  ASSERT_EQ(b.plug.SetState(state), kResultOk);
  // Restoring must produce exactly one restartComponent call and no edit calls.
  EXPECT_EQ(b.plug.Handler().Take(), std::vector<std::string>{"restart(4)"});
  // The automated values of a, as b's controller now reports them (a's controller never saw them).
  const double expected[kTestNumParams] = {0.73, 1.0, (1000.0 - 20.0) / 19980.0, 60.0 / 72.0, 0.123};
  for (ParamID id = 0; id < kTestNumParams; ++id)
    EXPECT_NEAR(b.plug.Controller()->getParamNormalized(id), expected[id], 1e-12) << id;
  // The restored instance writes back a chunk identical byte for byte, so nothing is lost or
  // reordered on the round trip.
  EXPECT_EQ(b.plug.GetState(), state);
}

TEST(Vst3State, RejectedStatesAnswerFalse)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  const auto good = h.plug.GetState();
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {1, 2, 3},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 12),
  };
  h.plug.Handler().Take();
  for (const auto& bytes : bad)
    EXPECT_EQ(h.plug.SetState(bytes), kResultFalse) << bytes.size();
  EXPECT_EQ(h.plug.Component()->setState(nullptr), kResultFalse);
  // Taken after all three bad chunks and the null stream, this shows that none of them reached the
  // host.
  EXPECT_TRUE(h.plug.Handler().Take().empty()) << "a refused state is no change to tell the host of";
}

// Serves `head`, then zeros without end; counts what it gave.
class EndlessStream final : public IBStream {
public:
  // Takes the head by value, so the stream does not depend on the caller's vector.
  explicit EndlessStream(std::vector<std::uint8_t> head) : mHead(std::move(head)) {}
  CV9_TEST_FUNKNOWN(IBStream)
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Zero-fills the whole request first, then copies whatever head bytes are still unread. Every
    // read past the head therefore returns zeros.
    std::fill(out, out + numBytes, 0);
    for (int32 i = 0; i < numBytes && given + static_cast<std::uint64_t>(i) < mHead.size(); ++i)
      out[i] = mHead[given + static_cast<std::size_t>(i)];
    // given counts every byte requested, and each read reports a full read. The stream never
    // reaches an end, and given doubles as the position tell reports.
    given += static_cast<std::uint64_t>(numBytes);
    if (numBytesRead)
      *numBytesRead = numBytes;
    return kResultOk;
  }
  tresult PLUGIN_API write(void*, int32, int32*) override { return kNotImplemented; }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult PLUGIN_API tell(int64* pos) override
  {
    *pos = static_cast<int64>(given);
    return kResultOk;
  }
  std::uint64_t given = 0;

private:
  std::vector<std::uint8_t> mHead;
};

// A valid state followed by more bytes than any state holds: refused once the cap is passed,
// without reading the rest.
TEST(Vst3State, AStreamLongerThanAnyStateIsRefusedUnread)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  EndlessStream stream(h.plug.GetState());
  h.plug.Handler().Take();
  EXPECT_EQ(h.plug.Component()->setState(&stream), kResultFalse);
  // The reader must pass kMaxStateBytes to learn the state is too long, yet it must stop within
  // 65536 bytes after that.
  EXPECT_GT(stream.given, static_cast<std::uint64_t>(Vst3StateStream::kMaxStateBytes));
  EXPECT_LE(stream.given, static_cast<std::uint64_t>(Vst3StateStream::kMaxStateBytes) + 65536u);
  EXPECT_TRUE(h.plug.Handler().Take().empty());
}

// Locked at 1.0 makes getState fail. The test then checks that the stream's position stays at 0,
// so no partial chunk is left behind.
TEST(Vst3State, NothingIsWrittenWhenThePlugInCannotSaveItsState)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  TestParameterChanges changes;
  changes.Add(kTestLocked, 0, 1.0);
  h.plug.Process(0, nullptr, &changes);
  MemoryStream stream;
  EXPECT_EQ(h.plug.Component()->getState(&stream), kResultFalse);
  int64 size = -1;
  stream.tell(&size);
  EXPECT_EQ(size, 0);
}

TEST(Vst3State, FuzzedStatesNeverCrash)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  const auto good = StateWithLevel(h, 0.3, 0.5);
  // A fixed seed gives every run the same 3000 inputs, so a failure can be repeated.
  std::mt19937 rng(20261213);
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::vector<std::uint8_t> bytes = good;
    // The three mutations take turns: truncate to a random length, overwrite 1 to 8 random bytes,
    // or replace everything with up to 255 random bytes.
    switch (iteration % 3) {
    case 0:
      // rng() % (size + 1) yields 0 to size inclusive, so both the empty chunk and the full chunk
      // occur.
      bytes.resize(rng() % (good.size() + 1));
      break;
    case 1:
      for (int flips = 1 + static_cast<int>(rng() % 8); flips > 0; --flips)
        bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
      break;
    default:
      bytes.resize(rng() % 256);
      for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
      break;
    }
    // SetState's result is ignored. The check is only that the next block still renders finite
    // samples on both channels.
    h.plug.SetState(bytes);
    h.plug.Process(64);
    for (int c = 0; c < 2; ++c)
      ASSERT_TRUE(AllFinite(h.plug.Out()[c], 64));
  }
}

} // namespace
} // namespace iplug::test
