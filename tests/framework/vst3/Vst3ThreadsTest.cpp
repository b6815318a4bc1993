// Threads: the shared tick thread lives exactly as long as instances without a host run loop,
// unloading leaves no thread behind, and process() on one thread beside state and controller
// calls on another is clean (this program runs under ThreadSanitizer in CI).
#include <atomic>
#include <thread>

#include "tests/framework/vst3/Vst3TestFixture.h"

namespace iplug::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Vst3Threads, TickThreadEndsWithTheLastInstanceAndTheModule)
{
  // A sanitizer runtime may start a helper thread of its own with the first thread the process
  // creates; start and end one first so that it is already in the count.
  std::thread([] {}).join();
  const int before = ThreadCount();
  {
    LoadedBundle bundle(SynthBinary());
    TestHostContext noRunLoop;
    {
      PluginInstance a(bundle, &noRunLoop);
      PluginInstance b(bundle, &noRunLoop);
      ASSERT_TRUE(a.Ok() && b.Ok());
      EXPECT_EQ(ThreadCount(), before + 1); // one thread for all instances
    }
    EXPECT_EQ(ThreadCount(), before);
    PluginInstance c(bundle, &noRunLoop);
    EXPECT_EQ(ThreadCount(), before + 1);
  }
  EXPECT_EQ(ThreadCount(), before);
}

TEST(Vst3Threads, ProcessBesideStateAndControllerCalls)
{
  LoadedBundle bundle(SynthBinary());
  TestHostContext noRunLoop; // ticks on the shared thread too
  PluginInstance plug(bundle, &noRunLoop);
  ASSERT_EQ(plug.Setup(48000.0, 64, false), kResultOk);
  const auto state = plug.GetState();

  std::atomic<bool> uiDone{false};
  std::thread audio([&] {
    TestEventList events;
    TestParameterChanges changes;
    for (int block = 0; block < 400 || !uiDone.load(); ++block) {
      events.Clear();
      changes.Clear();
      if (block % 8 == 0)
        events.AddNoteOn(0, 0, 60 + block % 12, 0.7f);
      changes.Add(kTestLevel, 0, (block % 10) / 10.0);
      changes.Add(0x10000000 + 119, 0, (block % 2) ? 1.0 : 0.0);
      plug.Process(64, &events, &changes);
    }
  });

  for (int i = 0; i < 200; ++i) {
    plug.SetState(state);
    plug.GetState();
    plug.Controller()->setParamNormalized(kTestCutoff, (i % 7) / 7.0);
    plug.Controller()->getParamNormalized(kTestLevel);
    ParameterInfo info{};
    plug.Controller()->getParameterInfo(i % kTestNumParams, info);
  }
  uiDone.store(true);
  audio.join();
  SUCCEED();
}

} // namespace
} // namespace iplug::test
