// The editor view the adapter offers a host: only "editor" on X11, only for a plug-in with an
// editor; its size, the size constraint, host resizes and the plug-in's own resize requests through
// the host's frame; where the ticks and the editor connection run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "tests/framework/vst3/Vst3TestFixture.h"

namespace iplug::test {
namespace {

using namespace Steinberg;

// A host frame that records resize requests and answers them as told; it may offer a run loop.
class TestFrame final : public IPlugFrame {
public:
  explicit TestFrame(Linux::IRunLoop* runLoop = nullptr) : mRunLoop(runLoop) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (mRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
      return mRunLoop->queryInterface(iid, obj);
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    requests.emplace_back(newSize->getWidth(), newSize->getHeight());
    if (answer == kResultTrue)
      view->onSize(newSize);
    return answer;
  }
  std::vector<std::pair<int, int>> requests;
  tresult answer = kResultTrue;

private:
  Linux::IRunLoop* mRunLoop;
};

void AskForResize(PluginInstance& plug)
{
  TestParameterChanges changes;
  changes.Add(0x10000000 + 116, 0, 1.0);
  plug.Process(16, nullptr, &changes);
}

IPlugView* CreateEditor(PluginInstance& plug)
{
  return plug.Controller()->createView(Steinberg::Vst::ViewType::kEditor);
}

TEST(Vst3View, OfferedAsTheEditorOnX11Only)
{
  HostedPlugin h(SynthBinary());
  ASSERT_TRUE(h.plug.Ok());
  EXPECT_EQ(h.plug.Controller()->createView("other"), nullptr);
  EXPECT_EQ(h.plug.Controller()->createView(nullptr), nullptr);
  IPlugView* view = CreateEditor(h.plug);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(CreateEditor(h.plug), nullptr) << "one view at a time";
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
  int parent = 0;
  EXPECT_EQ(view->attached(&parent, kPlatformTypeHWND), kInvalidArgument);
  EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse) << "keys come through the page";
  EXPECT_EQ(view->release(), 0u);
  IPlugView* again = CreateEditor(h.plug);
  ASSERT_NE(again, nullptr) << "a new view once the old one is gone";
  again->release();

  HostedPlugin fx(FxBinary());
  EXPECT_EQ(CreateEditor(fx.plug), nullptr) << "no editor";
}

TEST(Vst3View, SizeConstraintAndResizes)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  IPlugView* view = CreateEditor(h.plug);
  ASSERT_NE(view, nullptr);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 400);
  EXPECT_EQ(size.getHeight(), 300);
  EXPECT_EQ(view->canResize(), kResultTrue);
  ViewRect asked(10, 20, 10 + 1000, 20 + 100);
  EXPECT_EQ(view->checkSizeConstraint(&asked), kResultTrue);
  EXPECT_EQ(asked.left, 10);
  EXPECT_EQ(asked.getWidth(), 800);
  EXPECT_EQ(asked.getHeight(), 150);

  TestFrame frame;
  EXPECT_EQ(view->setFrame(&frame), kResultOk);
  int parent = 0;
  ASSERT_EQ(view->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(view->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultFalse) << "already attached";

  // The editor asks for 500 x 400 on a tick: the host's frame is asked, and getSize tells it.
  AskForResize(h.plug);
  h.runLoop.FireTimers();
  EXPECT_EQ(frame.requests, (std::vector<std::pair<int, int>>{{500, 400}}));
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 500);

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(view->removed(), kResultFalse);
  view->setFrame(nullptr);
  view->release();
}

// A host whose context offers no run loop: the shared tick thread runs the ticks, except while the
// editor is attached to a frame that offers one.
TEST(Vst3View, TicksRunOnTheFramesRunLoopWhileAttached)
{
  LoadedBundle bundle(SynthBinary());
  TestHostContext context;
  PluginInstance plug(bundle, &context);
  ASSERT_TRUE(plug.Ok());
  ASSERT_EQ(plug.Setup(48000.0, 64, true), kResultOk);
  const int withTickThread = ThreadCount();

  TestRunLoop frameLoop;
  TestFrame frame(&frameLoop);
  IPlugView* view = CreateEditor(plug);
  ASSERT_NE(view, nullptr);
  view->setFrame(&frame);
  int parent = 0;
  ASSERT_EQ(view->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(frameLoop.TimerCount(), 1u);
  EXPECT_EQ(frameLoop.LastInterval(), 20u);
  EXPECT_EQ(frameLoop.WatchedDescriptors().size(), 1u) << "the editor connection is watched there too";
  EXPECT_EQ(ThreadCount(), withTickThread - 1) << "the shared thread ended: no instance uses it now";
  AskForResize(plug);
  frameLoop.FireTimers();
  EXPECT_EQ(frame.requests, (std::vector<std::pair<int, int>>{{500, 400}}));

  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(frameLoop.TimerCount(), 0u);
  EXPECT_TRUE(frameLoop.WatchedDescriptors().empty());
  EXPECT_EQ(ThreadCount(), withTickThread) << "back on the shared thread";
  view->setFrame(nullptr);
  view->release();

  // The context's run loop, when offered, keeps the ticks.
  HostedPlugin hosted(SynthBinary());
  IPlugView* other = CreateEditor(hosted.plug);
  ASSERT_NE(other, nullptr);
  other->setFrame(&frame);
  ASSERT_EQ(other->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(frameLoop.TimerCount(), 0u);
  EXPECT_EQ(hosted.runLoop.TimerCount(), 1u);
  other->removed();

  // A frame without a run loop: the editor connection is watched on the context's.
  TestFrame plainFrame;
  other->setFrame(&plainFrame);
  ASSERT_EQ(other->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(hosted.runLoop.WatchedDescriptors().size(), 1u);
  other->removed();
  EXPECT_TRUE(hosted.runLoop.WatchedDescriptors().empty());
  other->setFrame(nullptr);
  other->release();
}

// Which thread runs the ticks, and how often: the test plug-in marks every tick (controller 115)
// with a SysEx message out of the next process call, telling whether the tick ran on the thread
// that made the instance, and as a begin and end of an edit, which reach the handler (recording
// the calling thread) only from the host's thread. Each phase is counted over one second: a busy
// machine fires ticks late (never early), so the lower bound is wide; the upper one allows a tick
// at both ends of the second and one that fell due as it ended.
TEST(Vst3View, TicksRunOnTheRunLoopsThreadWhileAttachedElseOnTheTickThread)
{
  using namespace std::chrono_literals;
  LoadedBundle bundle(SynthBinary());
  TestHostContext context;
  PluginInstance plug(bundle, &context);
  ASSERT_TRUE(plug.Ok());
  ASSERT_EQ(plug.Setup(48000.0, 64, true), kResultOk);
  TestParameterChanges probe;
  probe.Add(0x10000000 + 115, 0, 1.0);
  plug.Process(16, nullptr, &probe);
  struct Ticks {
    int onHostThread = 0;
    int elsewhere = 0;
    int threadChanges = 0;
    std::vector<std::thread::id> handlerThreads;
    int Count() const { return onHostThread + elsewhere; }
  };
  // The marks of the ticks during `during` (at most the 64 the SysEx ring holds).
  const auto ticks = [&](const std::function<void()>& during) {
    plug.Process(16);
    plug.Handler().Take();
    during();
    plug.Process(16);
    Ticks t;
    for (const Vst::Event& e : plug.OutEvents().Events())
      if (e.type == Vst::Event::kDataEvent && e.data.size == 5 && e.data.bytes[1] == 0x7D) {
        (e.data.bytes[2] ? t.onHostThread : t.elsewhere)++;
        t.threadChanges += e.data.bytes[3] ? 0 : 1;
      }
    for (const auto& [call, thread] : plug.Handler().TakeWithThreads())
      if (call == "begin(2)")
        t.handlerThreads.push_back(thread);
    return t;
  };
  const auto host = std::this_thread::get_id();

  const Ticks unattached = ticks([] { std::this_thread::sleep_for(1s); });
  std::printf("tick thread: %d ticks in 1 s\n", unattached.Count());
  EXPECT_GE(unattached.elsewhere, 25);
  EXPECT_LE(unattached.elsewhere, 52);
  EXPECT_EQ(unattached.onHostThread, 0);
  EXPECT_LE(unattached.threadChanges, 1) << "one thread ticks";
  EXPECT_TRUE(unattached.handlerThreads.empty()) << "nothing reaches the host from the plug-in's thread";

  // Attached to a frame with a run loop, which this thread runs as a host's UI thread does.
  PollRunLoop loop;
  TestFrame frame(&loop);
  IPlugView* view = CreateEditor(plug);
  ASSERT_NE(view, nullptr);
  view->setFrame(&frame);
  int parent = 0;
  ASSERT_EQ(view->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(loop.Handlers(), 1u) << "the editor connection is watched on the run loop";
  const Ticks attached = ticks([&] { loop.RunFor(1000); });
  std::printf("run loop: %d ticks in 1 s\n", attached.Count());
  EXPECT_GE(attached.onHostThread, 25);
  EXPECT_LE(attached.onHostThread, 52);
  EXPECT_EQ(attached.elsewhere, 0) << "never on another thread";
  EXPECT_EQ(attached.handlerThreads.size(), static_cast<std::size_t>(attached.onHostThread));
  EXPECT_EQ(std::count(attached.handlerThreads.begin(), attached.handlerThreads.end(), host),
            static_cast<long>(attached.handlerThreads.size()));

  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(loop.Timers(), 0u);
  EXPECT_EQ(loop.Handlers(), 0u);
  const Ticks detached = ticks([] { std::this_thread::sleep_for(300ms); });
  EXPECT_GE(detached.elsewhere, 3) << "the tick thread took over again";
  EXPECT_EQ(detached.onHostThread, 0);
  view->setFrame(nullptr);
  view->release();
}

} // namespace
} // namespace iplug::test
