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

// Which thread runs the ticks, and how often: the test plug-in marks every tick to the host
// (controller 115), whose handler records the calling thread. Each phase is counted over one
// second: a busy machine fires ticks late (never early), so the lower bound is wide; the upper one
// allows a tick at both ends of the second and one that fell due as it ended.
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
  const auto tickThreads = [&](const std::function<void()>& during) {
    plug.Handler().Take();
    during();
    std::vector<std::thread::id> threads;
    for (const auto& [call, thread] : plug.Handler().TakeWithThreads())
      if (call == "begin(2)")
        threads.push_back(thread);
    return threads;
  };
  const auto host = std::this_thread::get_id();
  const auto count = [](const std::vector<std::thread::id>& threads, std::thread::id id) {
    return std::count(threads.begin(), threads.end(), id);
  };

  const auto unattached = tickThreads([] { std::this_thread::sleep_for(1s); });
  std::printf("tick thread: %zu ticks in 1 s\n", unattached.size());
  EXPECT_GE(unattached.size(), 25u);
  EXPECT_LE(unattached.size(), 52u);
  ASSERT_FALSE(unattached.empty());
  const std::thread::id tickThread = unattached.front();
  EXPECT_NE(tickThread, host);
  EXPECT_EQ(count(unattached, tickThread), static_cast<long>(unattached.size())) << "one thread ticks";

  // Attached to a frame with a run loop, which this thread runs as a host's UI thread does.
  PollRunLoop loop;
  TestFrame frame(&loop);
  IPlugView* view = CreateEditor(plug);
  ASSERT_NE(view, nullptr);
  view->setFrame(&frame);
  int parent = 0;
  ASSERT_EQ(view->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(loop.Handlers(), 1u) << "the editor connection is watched on the run loop";
  const auto attached = tickThreads([&] { loop.RunFor(1000); });
  std::printf("run loop: %zu ticks in 1 s\n", attached.size());
  EXPECT_GE(attached.size(), 25u);
  EXPECT_LE(attached.size(), 52u);
  EXPECT_EQ(count(attached, host), static_cast<long>(attached.size())) << "never on another thread";

  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(loop.Timers(), 0u);
  EXPECT_EQ(loop.Handlers(), 0u);
  const auto detached = tickThreads([] { std::this_thread::sleep_for(300ms); });
  EXPECT_GE(detached.size(), 3u) << "the tick thread took over again";
  EXPECT_EQ(count(detached, host), 0);
  view->setFrame(nullptr);
  view->release();
}

} // namespace
} // namespace iplug::test
