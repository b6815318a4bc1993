// A host calling process() on one thread while state and controller calls come from another
// (this program runs under ThreadSanitizer in CI).
#include <atomic>
#include <thread>

#include "tests/formats/vst3/Corvel9Vst3TestSupport.h"

namespace cv9::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Corvel9Vst3Threads, ProcessBesideStateAndControllerCalls)
{
  iplug::test::TestSandbox sandbox;
  LoadedBundle bundle(InstrumentBinary());
  ASSERT_TRUE(bundle.Ok()) << bundle.Error();
  TestHostContext noRunLoop; // the shared tick thread runs beside both
  PluginInstance plug(bundle, &noRunLoop);
  ASSERT_EQ(plug.Setup(48000.0, 128, false), kResultOk);
  const auto state = plug.GetState();

  std::atomic<bool> uiDone{false};
  std::thread audio([&] {
    iplug::test::TestEventList events;
    iplug::test::TestParameterChanges changes;
    for (int block = 0; block < 200 || !uiDone.load(); ++block) {
      events.Clear();
      changes.Clear();
      if (block % 16 == 0)
        events.AddNoteOn(0, 0, 48 + block % 24, 0.8f);
      if (block % 16 == 8)
        events.AddNoteOff(0, 0, 48 + (block - 8) % 24);
      changes.Add(5, 0, (block % 10) / 10.0);
      changes.Add(kMidiBase + 1, 0, (block % 128) / 127.0);
      plug.Process(128, &events, &changes);
    }
  });

  for (int i = 0; i < 40; ++i) {
    plug.SetState(state);
    plug.GetState();
    plug.Controller()->setParamNormalized(static_cast<ParamID>(i % kNumParams), 0.5);
    plug.Controller()->getParamNormalized(static_cast<ParamID>(i % kNumParams));
    ParameterInfo info{};
    plug.Controller()->getParameterInfo(i, info);
  }
  uiDone.store(true);
  audio.join();
  SUCCEED();
}

} // namespace
} // namespace cv9::test
