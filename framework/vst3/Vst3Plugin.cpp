// The VST3 instance: life cycle, buses, state and the host binding. process() is in
// Vst3PluginProcess.cpp.
#include "framework/vst3/Vst3Plugin.h"

#include <algorithm>
#include <new>

#include "framework/base/FrameworkLog.h"
#include "framework/vst3/Vst3Guard.h"
#include "framework/vst3/Vst3StateStream.h"
#include "framework/vst3/Vst3Text.h"
#include "framework/vst3/Vst3View.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The host run loop's 20 ms timer. The host may keep its reference after the instance is gone, so
// the timer only forwards while attached.
class Vst3RunLoopTimer final : public Linux::ITimerHandler {
public:
  // target is the instance itself for the context's run loop, or mFrameTicks for the frame's run
  // loop.
  explicit Vst3RunLoopTimer(Vst3Tickable* target) : mTarget(target) {}

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    const bool offered = Vst3IidIsOneOf<FUnknown, Linux::ITimerHandler>(iid);
    return Vst3Answer(offered ? static_cast<Linux::ITimerHandler*>(this) : nullptr, obj);
  }
  uint32 PLUGIN_API addRef() override { return mRefs.AddRef(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(this); }

  void PLUGIN_API onTimer() override
  {
    // Runs under the UI mutex, so a tick never overlaps other UI-mutex work. A null mTarget after
    // Detach turns late host calls into no-ops.
    Vst3Guarded("onTimer", [&] {
      std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
      if (mTarget)
        mTarget->Tick();
      return kResultOk;
    });
  }

  // Under the UI mutex.
  void Detach() { mTarget = nullptr; }

private:
  // The destructor is private, so the object goes only through release, when the last reference
  // drops.
  friend class Vst3RefCount; // deletes it with the last reference
  ~Vst3RunLoopTimer() = default;
  Vst3RefCount mRefs;
  Vst3Tickable* mTarget;
};

namespace {

// Takes the timer off its run loop and drops the references to both.
void StopTimer(Linux::IRunLoop*& runLoop, Vst3RunLoopTimer*& timer)
{
  // The timer is unregistered first, so the run loop stops calling it. Detach then covers a host
  // that still holds a reference. Both pointers are nulled because callers test them to know
  // whether a timer exists.
  runLoop->unregisterTimer(timer);
  timer->Detach();
  timer->release();
  runLoop->release();
  timer = nullptr;
  runLoop = nullptr;
}

// Any channel count other than 1 is reported as stereo.
SpeakerArrangement ArrangementFor(int channels) { return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo; }

} // namespace

Vst3Plugin* Vst3Plugin::Create(IPlugVST3* plug, std::uint32_t tailSamples)
{
  // Ownership is taken first: if the nothrow new fails, owned still holds the plug-in and deletes
  // it.
  std::unique_ptr<IPlugVST3> owned(plug);
  if (!owned)
    return nullptr;
  return new (std::nothrow) Vst3Plugin(std::move(owned), tailSamples);
}

// mParams and the counts read mPlug, so they rely on mPlug being declared before them; members
// initialize in declaration order.
Vst3Plugin::Vst3Plugin(std::unique_ptr<IPlugVST3> plug, std::uint32_t tailSamples)
    : mPlug(std::move(plug)), mParams(*mPlug, mPlug->DoesMIDIIn()), mTailSamples(tailSamples),
      mNIn(mPlug->NInChannels()), mNOut(mPlug->NOutChannels()), mNotifications(mPlug->NParams()),
      mInputChannels(mPlug->NInChannels())
{
  mBlockEvents.resize(kMaxBlockEvents);
  mSysExOut.resize(IPlugVST3::kSysExToHostCapacity);
}

Vst3Plugin::~Vst3Plugin()
{
  // terminate stops ticks and timers and drops the handler before the plug-in is destroyed.
  // Destroying it under the UI mutex keeps it from dying during a tick.
  terminate();
  std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
  mPlug.reset();
}

tresult PLUGIN_API Vst3Plugin::queryInterface(const TUID iid, void** obj)
{
  // The controller's interfaces count their references on this object.
  FUnknown* found = nullptr;
  if (Vst3IidIsOneOf<FUnknown, IPluginBase, IComponent>(iid))
    found = static_cast<IComponent*>(this);
  else if (Vst3IidIsOneOf<IAudioProcessor>(iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (Vst3IidIsOneOf<IEditController>(iid))
    found = static_cast<IEditController*>(&mController);
  else if (Vst3IidIsOneOf<IUnitInfo>(iid))
    found = static_cast<IUnitInfo*>(&mController);
  else if (Vst3IidIsOneOf<IMidiMapping>(iid) && mPlug->DoesMIDIIn())
    found = static_cast<IMidiMapping*>(&mController);
  return Vst3Answer(found, obj);
}

uint32 PLUGIN_API Vst3Plugin::addRef() { return mRefs.AddRef(); }

uint32 PLUGIN_API Vst3Plugin::release() { return mRefs.Release(this); }

tresult PLUGIN_API Vst3Plugin::initialize(FUnknown* context)
{
  // What a failed initialize has set up (host context, timer, binding, tick thread) is undone by
  // terminate, which also lets a later initialize start afresh.
  const tresult result = Vst3Guarded("initialize", [&] { return Initialize(context); });
  if (result != kResultOk)
    terminate();
  return result;
}

tresult Vst3Plugin::Initialize(FUnknown* context)
{
  bool useTickThread = false;
  {
    std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
    // A second initialize while initialized changes nothing.
    if (mInitialized)
      return kResultOk;
    mInitialized = true;
    std::string hostName;
    if (context) {
      // The context is kept, with its reference, until terminate.
      context->addRef();
      mHostContext = context;
      IHostApplication* app = nullptr;
      if (context->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&app)) == kResultOk && app) {
        String128 name{};
        if (app->getName(name) == kResultOk)
          hostName = Vst3Text::ToUtf8(name, 128);
        app->release();
      }
      Linux::IRunLoop* runLoop = nullptr;
      if (context->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) == kResultOk && runLoop) {
        auto* timer = new (std::nothrow) Vst3RunLoopTimer(this);
        if (timer && runLoop->registerTimer(timer, Vst3UIThread::kTickPeriodMs) == kResultOk) {
          mRunLoop = runLoop;
          mTimer = timer;
        } else {
          if (timer)
            timer->release();
          runLoop->release();
        }
      }
    }
    useTickThread = mRunLoop == nullptr;
    // The binding is set before InitializeFromHost. The controller values are synced after it, so
    // they match what initialization produced.
    mPlug->SetHostBinding(this);
    mPlug->InitializeFromHost(hostName);
    mParams.SyncFromPlug();
  }
  if (useTickThread) {
    Vst3UIThread::AddToTickThread(this);
    // The flag is set only after the instance has been added, so terminate removes only an
    // instance that is actually on the thread.
    mOnTickThread.store(true);
  }
  return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::terminate()
{
  return Vst3Guarded("terminate", [&]() -> tresult {
    // Joining the shared thread must happen outside the UI mutex.
    if (mOnTickThread.exchange(false))
      Vst3UIThread::RemoveFromTickThread(this);
    std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
    // StopFrameTicks claims the tick thread for a detaching view. A terminating instance must not
    // rejoin, so the claim is dropped again.
    if (StopFrameTicks())
      mOnTickThread.store(false);
    if (mRunLoop)
      StopTimer(mRunLoop, mTimer);
    // This releases the handler and clears every waiting notification and open gesture.
    SetComponentHandler(nullptr);
    if (mHostContext) {
      mHostContext->release();
      mHostContext = nullptr;
    }
    if (mPlug)
      mPlug->SetHostBinding(nullptr);
    mInitialized = false;
    return kResultOk;
  });
}

void Vst3Plugin::SetComponentHandler(IComponentHandler* handler)
{
  std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
  // Setting the same handler again keeps what waits. A new handler gets its reference before the
  // old one is released.
  if (handler == mComponentHandler)
    return;
  if (handler)
    handler->addRef();
  if (mComponentHandler)
    mComponentHandler->release();
  mComponentHandler = handler;
  // What waited, and the gestures begun, belonged to the previous handler.
  mNotifications.Clear();
}

tresult PLUGIN_API Vst3Plugin::getControllerClassId(TUID classId)
{
  (void)classId;
  // There is no separate controller class: the controller lives in this object and is reached
  // through queryInterface.
  return kResultFalse;
}

tresult PLUGIN_API Vst3Plugin::setIoMode(IoMode mode)
{
  (void)mode;
  return kNotImplemented;
}

int32 PLUGIN_API Vst3Plugin::getBusCount(MediaType type, BusDirection dir)
{
  if (type == kAudio)
    return (dir == kInput ? mNIn : mNOut) > 0 ? 1 : 0;
  if (type == kEvent)
    return (dir == kInput ? mPlug->DoesMIDIIn() : mPlug->DoesMIDIOut()) ? 1 : 0;
  return 0;
}

tresult PLUGIN_API Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
  // Each media type and direction has at most one bus, index 0.
  if (index != 0 || index >= getBusCount(type, dir))
    return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = type;
  bus.direction = dir;
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  const char* name = "";
  if (type == kAudio) {
    // The input count follows setBusArrangements, so a mono input reports 1 channel.
    bus.channelCount = dir == kInput ? mInputChannels : mNOut;
    name = dir == kInput ? "Input" : "Output";
  } else {
    bus.channelCount = 16;
    name = dir == kInput ? "MIDI Input" : "MIDI Output";
  }
  Vst3Text::ToUtf16(name, bus.name, 128);
  return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo)
{
  (void)inInfo;
  (void)outInfo;
  return kNotImplemented;
}

tresult PLUGIN_API Vst3Plugin::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  if (index != 0 || index >= getBusCount(type, dir))
    return kInvalidArgument;
  if (type == kAudio && dir == kInput)
    mInputBusActive.store(state != 0, std::memory_order_relaxed);
  return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::setActive(TBool state)
{
  return Vst3Guarded("setActive", [&]() -> tresult {
    // OnReset re-prepares what the idle tick also reads, so it never runs beside a tick.
    std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
    FlushHostNotifications();
    mPlug->SetActive(state != 0);
    mActive.store(state != 0);
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Plugin::getState(IBStream* state)
{
  return Vst3Guarded("getState", [&]() -> tresult {
    // The chunk is filled under the UI mutex and written to the host's stream outside it.
    IByteChunk chunk;
    {
      std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
      FlushHostNotifications();
      if (!mPlug->GetState(chunk))
        return kResultFalse;
    }
    return Vst3StateStream::Write(state, chunk) ? kResultOk : kResultFalse;
  });
}

tresult PLUGIN_API Vst3Plugin::setState(IBStream* state)
{
  return Vst3Guarded("setState", [&]() -> tresult {
    IByteChunk chunk;
    // Reads are capped at kMaxStateBytes.
    if (!Vst3StateStream::Read(state, chunk, Vst3StateStream::kMaxStateBytes)) {
      FrameworkLog("VST3: setState could not read the host's stream, or it is longer than any state; "
                   "state unchanged");
      return kResultFalse;
    }
    std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
    // The plug-in checks the whole chunk before it changes anything: a refused one leaves the
    // values, and so the host's view of them, as they were.
    if (mPlug->SetState(chunk) < 0) {
      FrameworkLog("VST3: setState: the plug-in refused the state; state unchanged");
      return kResultFalse;
    }
    // After acceptance, the controller takes the new values and older waiting values are dropped.
    // Restart then makes the host re-read them all.
    mParams.SyncFromPlug();
    mNotifications.ForgetValues();
    if (mComponentHandler)
      mComponentHandler->restartComponent(kParamValuesChanged);
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Plugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                  int32 numOuts)
{
  // Counts must equal the bus counts exactly, 0 or 1 each, with non-null arrays when non-zero.
  if (numIns != getBusCount(kAudio, kInput) || numOuts != getBusCount(kAudio, kOutput) || numIns < 0 || numOuts < 0 ||
      (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
    return kResultFalse;
  if (numOuts == 1 && outputs[0] != ArrangementFor(mNOut))
    return kResultFalse;
  if (numIns == 1) {
    // A mono input is taken as it is (the plug-in sees no second input channel).
    const int channels = SpeakerArr::getChannelCount(inputs[0]);
    // Example with mNIn 2: a mono or a stereo input is accepted; 6 channels, or a 2-channel
    // arrangement other than plain stereo, is refused.
    if ((channels != 1 && channels != mNIn) || inputs[0] != ArrangementFor(channels))
      return kResultFalse;
    mInputChannels = channels;
  }
  return kResultTrue;
}

tresult PLUGIN_API Vst3Plugin::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  if (index != 0 || index >= getBusCount(kAudio, dir))
    return kInvalidArgument;
  arr = ArrangementFor(dir == kInput ? mInputChannels : mNOut);
  return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Vst3Plugin::getLatencySamples()
{
  // Negative latency is reported as 0, and so is a call that fails inside the guard.
  return Vst3GuardedValue<uint32>("getLatencySamples", 0,
                                  [&] { return static_cast<uint32>(std::max(mPlug->GetLatency(), 0)); });
}

tresult PLUGIN_API Vst3Plugin::setupProcessing(ProcessSetup& setup)
{
  return Vst3Guarded("setupProcessing", [&]() -> tresult {
    // Hosts may change the set-up only while the instance is inactive; taken while active, the
    // new rate would reach the plug-in without the reset that goes with it.
    if (mActive.load())
      return kResultFalse;
    // The negated test also rejects a NaN sample rate.
    if (!(setup.sampleRate > 0.0) || setup.maxSamplesPerBlock <= 0 ||
        (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64))
      return kInvalidArgument;
    const auto frames = static_cast<std::size_t>(setup.maxSamplesPerBlock);
    // Scratch buffers hold frames x channels, with at least one channel's worth. Example: 512
    // frames and 2 outputs give 1024 values.
    mScratchIn.assign(frames * static_cast<std::size_t>(std::max(mNIn, 1)), 0.0);
    mScratchOut.assign(frames * static_cast<std::size_t>(std::max(mNOut, 1)), 0.0);
    mInPtrs.assign(static_cast<std::size_t>(mNIn), nullptr);
    mOutPtrs.assign(static_cast<std::size_t>(mNOut), nullptr);
    mMaxFrames = setup.maxSamplesPerBlock;
    mSampleSize = setup.symbolicSampleSize;
    mSetupOffline.store(setup.processMode == kOffline, std::memory_order_relaxed);
    mPlug->SetRenderingOffline(setup.processMode == kOffline);
    mPlug->SetupProcessing(setup.sampleRate, setup.maxSamplesPerBlock);
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Plugin::setProcessing(TBool state)
{
  (void)state;
  // The call is accepted and its state is not used.
  return kResultOk;
}

void Vst3Plugin::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
  // The controller's value is stored first. A non-finite value or a non-plug-in index stores
  // nothing and tells the host nothing.
  if (ControllerTakes(paramIdx, normalizedValue))
    mNotifications.Value(mComponentHandler, paramIdx, normalizedValue, OnHostThread());
}

void Vst3Plugin::InformHostOfProcessorParamChange(int paramIdx, double normalizedValue)
{
  std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
  // The value waits for process, or for Flush once process calls stop taking it.
  if (ControllerTakes(paramIdx, normalizedValue))
    mNotifications.ProcessorValue(paramIdx, normalizedValue);
}

bool Vst3Plugin::ControllerTakes(int paramIdx, double normalizedValue)
{
  return paramIdx >= 0 && mParams.IsPlugParam(static_cast<ParamID>(paramIdx)) &&
         mParams.SetNormalized(static_cast<ParamID>(paramIdx), normalizedValue);
}

void Vst3Plugin::BeginInformHostOfParamChange(int paramIdx)
{
  std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
  // Gestures on indices outside the plug-in's parameters are ignored.
  if (paramIdx >= 0 && mParams.IsPlugParam(static_cast<ParamID>(paramIdx)))
    mNotifications.BeginGesture(mComponentHandler, paramIdx, OnHostThread());
}

void Vst3Plugin::EndInformHostOfParamChange(int paramIdx)
{
  std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
  if (paramIdx >= 0 && mParams.IsPlugParam(static_cast<ParamID>(paramIdx)))
    mNotifications.EndGesture(mComponentHandler, paramIdx, OnHostThread());
}

void Vst3Plugin::ParametersDirty()
{
  std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
  mNotifications.Restart(mComponentHandler, kParamValuesChanged, OnHostThread());
}

// Any thread other than the shared tick thread counts as the host's, including the host run loop's
// timer callbacks.
bool Vst3Plugin::OnHostThread() { return !Vst3UIThread::OnTickThread(); }

void Vst3Plugin::FlushHostNotifications()
{
  std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
  // On the tick thread nothing is flushed: values wait for process or for a later call on the
  // host's thread.
  if (OnHostThread())
    mNotifications.Flush(mComponentHandler);
}

// False when no view exists.
bool Vst3Plugin::ResizeView(int width, int height) { return mView && mView->RequestResize(width, height); }

bool Vst3Plugin::ViewAttached(void* parent)
{
  // A failed open is followed by a close, so whatever it set up is undone.
  if (mPlug->OpenWindow(parent))
    return true;
  mPlug->CloseWindow();
  return false;
}

void Vst3Plugin::ViewRemoved() { mPlug->CloseWindow(); }

bool Vst3Plugin::SendSysExOut(const ISysEx& msg)
{
  // The VST3 base sends SysEx through its own ring into the next process call.
  (void)msg;
  return false;
}

void Vst3Plugin::Tick()
{
  // The tick thread or the context's timer; the frame's timer has its own entry.
  if (!mFrameTimer)
    RunTick();
}

void Vst3Plugin::RunTick()
{
  Vst3Guarded("idle tick", [&] {
    // Counters are noted before Flush decides what stays for process. FollowPlug runs after
    // OnTimer, so changes the plug-in makes in OnTimer reach the controller in the same tick.
    mNotifications.Tick();
    FlushHostNotifications();
    mPlug->OnTimer();
    mParams.FollowPlug();
    return kResultOk;
  });
}

void Vst3Plugin::MoveTicksToFrame(Linux::IRunLoop* runLoop) noexcept
{
  Vst3Guarded("attached", [&] {
    bool leaveThread = false;
    {
      std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
      // Nothing moves when the context already gave a run loop, a frame timer exists, or the
      // instance is not initialized.
      if (!runLoop || mRunLoop || mFrameTimer || !mInitialized)
        return kResultOk;
      auto* timer = new (std::nothrow) Vst3RunLoopTimer(&mFrameTicks);
      if (!timer)
        return kResultOk;
      if (runLoop->registerTimer(timer, Vst3UIThread::kTickPeriodMs) != kResultOk) {
        timer->release();
        // On failed registration only the timer is released; the run loop's reference is taken
        // only on success.
        return kResultOk;
      }
      runLoop->addRef();
      mFrameRunLoop = runLoop;
      mFrameTimer = timer;
      leaveThread = mOnTickThread.exchange(false);
    }
    // Joining the shared thread happens outside the UI mutex; meanwhile it skips this instance.
    if (leaveThread)
      Vst3UIThread::RemoveFromTickThread(this);
    return kResultOk;
  });
}

bool Vst3Plugin::StopFrameTicks()
{
  if (!mFrameTimer)
    return false;
  StopTimer(mFrameRunLoop, mFrameTimer);
  // True only when the instance should go back on the tick thread: initialized, with no context
  // run loop, and not already marked as on it. The exchange marks it before the caller joins.
  return mInitialized && !mRunLoop && !mOnTickThread.exchange(true);
}

void Vst3Plugin::MoveTicksBack() noexcept
{
  Vst3Guarded("removed", [&] {
    bool joinThread = false;
    {
      std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
      joinThread = StopFrameTicks();
    }
    if (joinThread) {
      try {
        // Joining happens outside the UI mutex, as in Initialize.
        Vst3UIThread::AddToTickThread(this);
      } catch (...) {
        // No tick thread: the instance goes without ticks rather than keep a claim on one.
        mOnTickThread.store(false);
        // The exception is rethrown to Vst3Guarded.
        throw;
      }
    }
    return kResultOk;
  });
}

} // namespace iplug
