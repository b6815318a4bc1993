// Threads: the shared tick thread lives exactly as long as instances without a host run loop,
// unloading leaves no thread behind, process() on one thread beside state and controller calls on
// another is clean, and nothing reaches the host's component handler from the tick thread (this
// program runs under ThreadSanitizer in CI).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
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

// Without a host run loop the ticks run on the plug-in's own thread, and nothing reaches the
// component handler from there: a value leaves through the next process call (as an output
// parameter change) or the host's next call on its own thread, a restart through the latter.
TEST(Vst3Threads, WithoutARunLoopTheHandlerIsCalledOnlyOnTheHostsThread)
{
  LoadedBundle bundle(SynthBinary());
  TestHostContext noRunLoop;
  PluginInstance plug(bundle, &noRunLoop);
  ASSERT_TRUE(plug.Ok());
  ASSERT_EQ(plug.Setup(48000.0, 64, true), kResultOk);
  plug.Handler().Take();
  const auto hostThread = std::this_thread::get_id();
  std::vector<std::pair<std::string, std::thread::id>> calls;
  // Polls until done, 2 s at most: the ticks come every 20 ms on their own thread.
  const auto until = [&](const std::function<void()>& step, const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      step();
      for (auto& call : plug.Handler().TakeWithThreads())
        calls.push_back(call);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  const auto called = [&](const std::string& call) {
    return std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.first == call; });
  };

  // "Mode" set by a tick while the host makes no process call: its next call on its own thread
  // tells it, in an edit of its own.
  SendController(plug, 119);
  ASSERT_TRUE(until([&] { plug.Controller()->getParamNormalized(kTestMode); }, [&] { return called("end(1)"); }));
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_TRUE(called("begin(1)") && called("perform(1,0.5000)"));

  // A gesture on "Level" while the host processes: the value comes out of process.
  std::map<ParamID, double> learned;
  const auto process = [&] {
    plug.Process(64);
    for (const auto& [id, value] : plug.OutChanges().LastPoints())
      learned[id] = value;
  };
  SendController(plug, 118);
  ASSERT_TRUE(until(process, [&] { return learned.count(kTestLevel) == 1; }));
  EXPECT_DOUBLE_EQ(learned[kTestLevel], 0.25);
  EXPECT_DOUBLE_EQ(plug.Controller()->getParamNormalized(kTestLevel), 0.25);

  // Every value re-sent, then a restart: the values out of process, the restart on the host's
  // next call.
  learned.clear();
  SendController(plug, 117);
  ASSERT_TRUE(until(process, [&] { return learned.size() == kTestNumParams; }));
  EXPECT_DOUBLE_EQ(learned[kTestMode], 0.5);
  EXPECT_FALSE(called("restart(4)"));
  plug.Controller()->getParamNormalized(kTestLevel);
  for (auto& call : plug.Handler().TakeWithThreads())
    calls.push_back(call);
  EXPECT_TRUE(called("restart(4)"));

  for (const auto& [call, thread] : calls)
    EXPECT_EQ(thread, hostThread) << call;
}

} // namespace
} // namespace iplug::test
