// A small VST3 host for tests: loads a bundle the way a DAW does (dlopen, ModuleEntry,
// GetPluginFactory), creates and drives instances, and implements the processing-side host
// interfaces the SDK subset lacks (event list, parameter changes, value queues), a recording
// component handler, a run loop whose timers the test fires by hand and one that runs in real time.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace iplug::test {

// Reference counting for host objects the test owns: counts, never deletes.
#define CV9_TEST_FUNKNOWN(Interface)                                                                                   \
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override                         \
  {                                                                                                                    \
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||                                         \
        Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid)) {                                                   \
      addRef();                                                                                                        \
      *obj = static_cast<Interface*>(this);                                                                            \
      return Steinberg::kResultOk;                                                                                     \
    }                                                                                                                  \
    *obj = nullptr;                                                                                                    \
    return Steinberg::kNoInterface;                                                                                    \
  }                                                                                                                    \
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }                                                   \
  Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }                                                  \
  std::atomic<Steinberg::uint32> mRefs{1};

class TestEventList final : public Steinberg::Vst::IEventList {
public:
  TestEventList() { mEvents.reserve(1024); }
  CV9_TEST_FUNKNOWN(Steinberg::Vst::IEventList)
  Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

  void Clear() { mEvents.clear(); }
  const std::vector<Steinberg::Vst::Event>& Events() const { return mEvents; }
  void AddNoteOn(int offset, int channel, int pitch, float velocity);
  void AddNoteOff(int offset, int channel, int pitch);
  // The bytes must outlive the process call.
  void AddSysEx(int offset, const std::vector<std::uint8_t>& bytes);

private:
  std::vector<Steinberg::Vst::Event> mEvents;
};

class TestParamValueQueue final : public Steinberg::Vst::IParamValueQueue {
public:
  explicit TestParamValueQueue(Steinberg::Vst::ParamID id) : mId(id) {}
  CV9_TEST_FUNKNOWN(Steinberg::Vst::IParamValueQueue)
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

private:
  Steinberg::Vst::ParamID mId;
  std::vector<std::pair<Steinberg::int32, double>> mPoints;
};

class TestParameterChanges final : public Steinberg::Vst::IParameterChanges {
public:
  CV9_TEST_FUNKNOWN(Steinberg::Vst::IParameterChanges)
  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;
  // One point added to the queue of id (created on first use).
  void Add(Steinberg::Vst::ParamID id, int offset, double value);
  void Clear() { mQueues.clear(); }
  // The last point of every queue, as {id, value}, in the order the queues were added.
  std::vector<std::pair<Steinberg::Vst::ParamID, double>> LastPoints();
  // At most this many queues; addParameterData answers nullptr beyond (as a host's fixed list does).
  void SetCapacity(std::size_t queues) { mCapacity = queues; }

private:
  std::vector<std::unique_ptr<TestParamValueQueue>> mQueues;
  std::size_t mCapacity = static_cast<std::size_t>(-1);
};

// Records the plug-in's calls as "begin(1)", "perform(1,0.5000)", "end(1)", "restart(4)", each
// with the thread that made it.
class TestComponentHandler final : public Steinberg::Vst::IComponentHandler {
public:
  CV9_TEST_FUNKNOWN(Steinberg::Vst::IComponentHandler)
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  std::vector<std::string> Take();
  // The same, each with the thread that made the call.
  std::vector<std::pair<std::string, std::thread::id>> TakeWithThreads();

private:
  void Record(std::string call);
  std::mutex mMutex;
  std::vector<std::string> mCalls;
  std::vector<std::thread::id> mThreads;
};

// The event-handler half of the test run loops: registrations are kept; the loop decides when
// a handler runs.
class TestRunLoopHandlers : public Steinberg::Linux::IRunLoop {
public:
  CV9_TEST_FUNKNOWN(Steinberg::Linux::IRunLoop)
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;

  std::size_t Handlers() const { return mHandlers.size(); }
  // The registered event handlers' descriptors.
  std::vector<int> WatchedDescriptors() const;

protected:
  std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> mHandlers;
};

class TestRunLoop final : public TestRunLoopHandlers {
public:
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  void FireTimers();
  std::size_t TimerCount() const { return mTimers.size(); }
  Steinberg::Linux::TimerInterval LastInterval() const { return mLastInterval; }

private:
  std::vector<Steinberg::Linux::ITimerHandler*> mTimers;
  Steinberg::Linux::TimerInterval mLastInterval = 0;
};

// A run loop that polls the registered descriptors and fires the registered timers in real time,
// on the thread that runs it.
class PollRunLoop final : public TestRunLoopHandlers {
public:
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // Serves descriptors and timers until done() or timeoutMs; true when done() became true.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs);
  void RunFor(int ms)
  {
    RunUntil([] { return false; }, ms);
  }

  std::size_t Timers() const { return mTimers.size(); }
  // Timer calls so far (all timers).
  long TimerCalls() const { return mTimerCalls; }

private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    std::chrono::milliseconds interval;
    Clock::time_point next;
  };
  std::vector<Timer> mTimers;
  long mTimerCalls = 0;
};

// The SDK's host application, optionally offering a run loop through its context.
class TestHostContext final : public Steinberg::Vst::HostApplication {
public:
  explicit TestHostContext(TestRunLoop* runLoop = nullptr) : mRunLoop(runLoop) {}
  // The SDK's host application counts no references; it lives as long as the test needs it.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  // The SDK's name without the SDK's string class, which leaks its buffer when an allocation in
  // it fails (the fault tests fail allocations inside initialize, which asks for the name).
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;

private:
  TestRunLoop* mRunLoop;
};

// One loaded bundle. The destructor releases the factory, calls ModuleExit and unloads.
class LoadedBundle {
public:
  explicit LoadedBundle(const std::string& soPath);
  ~LoadedBundle();
  LoadedBundle(const LoadedBundle&) = delete;
  LoadedBundle& operator=(const LoadedBundle&) = delete;

  bool Ok() const { return mFactory != nullptr; }
  const std::string& Error() const { return mError; }
  Steinberg::IPluginFactory* Factory() { return mFactory; }
  void* Symbol(const char* name) const;
  // The first class's ID.
  Steinberg::TUID& ClassId() { return mClassId; }

private:
  void* mHandle = nullptr;
  Steinberg::IPluginFactory* mFactory = nullptr;
  Steinberg::TUID mClassId{};
  std::string mError;
};

// The bundle file inside a .vst3 folder, as a host finds it on Linux.
std::string BundleBinary(const std::string& bundleFolder);

// One plug-in instance driven like a host: created, initialized with a context, a component
// handler set; audio buffers owned here.
class PluginInstance {
public:
  PluginInstance(LoadedBundle& bundle, Steinberg::FUnknown* context);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  bool Ok() const { return mComponent && mProcessor && mController; }
  Steinberg::Vst::IComponent* Component() { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() { return mController; }
  TestComponentHandler& Handler() { return mHandler; }

  // setupProcessing + setActive(true) + setProcessing(true); the process calls carry the mode.
  Steinberg::tresult Setup(double sampleRate, int maxBlock, bool doublePrecision,
                           Steinberg::Vst::ProcessModes mode = Steinberg::Vst::kRealtime);
  // One block: inputs (per channel, may be empty for no input bus) and host lists; returns
  // kResult of process(). Output channels are kept in Out().
  Steinberg::tresult Process(int nFrames, TestEventList* events = nullptr, TestParameterChanges* changes = nullptr,
                             const std::vector<std::vector<double>>* inputs = nullptr, bool inputBus = true);
  const std::vector<std::vector<double>>& Out() const { return mOut; }
  TestEventList& OutEvents() { return mOutEvents; }
  // The output parameter changes of the last process call.
  TestParameterChanges& OutChanges() { return mOutChanges; }
  // The last point of every output parameter change of each process call since the last take,
  // as {id, value}, in the order the calls made them.
  std::vector<std::pair<Steinberg::Vst::ParamID, double>> TakeOutChangeLog()
  {
    return std::exchange(mOutChangeLog, {});
  }
  // false: process calls pass no output parameter changes (a host that takes none).
  void OfferOutChanges(bool offered) { mOfferOutChanges = offered; }

  std::vector<std::uint8_t> GetState();
  Steinberg::tresult SetState(const std::vector<std::uint8_t>& bytes);

  // Visible parameters (not hidden) as {id, title, units, flags, stepCount, default, unitId}.
  struct ParamRow {
    Steinberg::Vst::ParamID id;
    std::string title;
    std::string units;
    Steinberg::int32 flags;
    Steinberg::int32 stepCount;
    double defaultNormalized;
    Steinberg::int32 unitId;
  };
  std::vector<ParamRow> VisibleParams();
  std::string DisplayText(Steinberg::Vst::ParamID id, double normalized);

private:
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  TestComponentHandler mHandler;
  bool mDouble = false;
  Steinberg::int32 mProcessMode = Steinberg::Vst::kRealtime;
  int mMaxBlock = 0;
  std::vector<std::vector<double>> mOut;
  std::vector<std::vector<float>> mOut32;
  std::vector<std::vector<double>> mIn64;
  std::vector<std::vector<float>> mIn32;
  TestEventList mOutEvents;
  TestParameterChanges mOutChanges;
  bool mOfferOutChanges = true;
  std::vector<std::pair<Steinberg::Vst::ParamID, double>> mOutChangeLog;
};

// UTF-16 to UTF-8 for test assertions (ASCII only is enough for our titles).
std::string Ascii(const Steinberg::Vst::TChar* text);

// Number of threads of this process, from /proc.
int ThreadCount();

} // namespace iplug::test
