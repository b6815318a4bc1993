// The test host's interfaces and its bundle and instance drivers.
#include "tests/framework/vst3/Vst3TestHost.h"

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "public.sdk/source/common/memorystream.h"

namespace iplug::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API TestEventList::getEvent(int32 index, Event& e)
{
  // Indexes outside the stored events are refused without touching e.
  if (index < 0 || index >= getEventCount())
    return kInvalidArgument;
  e = mEvents[static_cast<std::size_t>(index)];
  return kResultOk;
}

tresult PLUGIN_API TestEventList::addEvent(Event& e)
{
  // Refusing once size reaches capacity keeps push_back from ever reallocating. A list with no
  // reserved room therefore refuses every event the plug-in sends.
  if (mEvents.size() >= mEvents.capacity())
    return kResultFalse; // never allocates while a plug-in processes
  mEvents.push_back(e);
  return kResultOk;
}

// Builds a note-on with noteId −1, the VST3 value for "no note id". Unlike addEvent, this
// host-side helper grows the list freely.
void TestEventList::AddNoteOn(int offset, int channel, int pitch, float velocity)
{
  Event e{};
  e.sampleOffset = offset;
  e.type = Event::kNoteOnEvent;
  e.noteOn.channel = static_cast<int16>(channel);
  e.noteOn.pitch = static_cast<int16>(pitch);
  e.noteOn.velocity = velocity;
  e.noteOn.noteId = -1;
  mEvents.push_back(e);
}

void TestEventList::AddNoteOff(int offset, int channel, int pitch)
{
  Event e{};
  e.sampleOffset = offset;
  e.type = Event::kNoteOffEvent;
  e.noteOff.channel = static_cast<int16>(channel);
  e.noteOff.pitch = static_cast<int16>(pitch);
  e.noteOff.noteId = -1;
  mEvents.push_back(e);
}

// Stores a pointer to the caller's bytes, not a copy. The vector must stay alive and unchanged for
// as long as the list is processed.
void TestEventList::AddSysEx(int offset, const std::vector<std::uint8_t>& bytes)
{
  Event e{};
  e.sampleOffset = offset;
  e.type = Event::kDataEvent;
  e.data.type = DataEvent::kMidiSysEx;
  e.data.size = static_cast<uint32>(bytes.size());
  e.data.bytes = bytes.data();
  mEvents.push_back(e);
}

tresult PLUGIN_API TestParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  if (index < 0 || index >= getPointCount())
    return kInvalidArgument;
  sampleOffset = mPoints[static_cast<std::size_t>(index)].first;
  value = mPoints[static_cast<std::size_t>(index)].second;
  return kResultOk;
}

// Appends with no ordering or capacity check. index is the point's position, which is the count
// before the append.
tresult PLUGIN_API TestParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  index = getPointCount();
  mPoints.emplace_back(sampleOffset, value);
  return kResultOk;
}

IParamValueQueue* PLUGIN_API TestParameterChanges::getParameterData(int32 index)
{
  return index >= 0 && index < getParameterCount() ? mQueues[static_cast<std::size_t>(index)].get() : nullptr;
}

// A queue that already exists for the id is reused, so every point for one parameter gathers in
// one queue. A new id gets a queue only while the count is below mCapacity; beyond that the answer
// is nullptr.
IParamValueQueue* PLUGIN_API TestParameterChanges::addParameterData(const ParamID& id, int32& index)
{
  for (std::size_t i = 0; i < mQueues.size(); ++i)
    if (mQueues[i]->getParameterId() == id) {
      index = static_cast<int32>(i);
      return mQueues[i].get();
    }
  if (mQueues.size() >= mCapacity)
    return nullptr;
  index = getParameterCount();
  mQueues.push_back(std::make_unique<TestParamValueQueue>(id));
  return mQueues.back().get();
}

// For example, two Adds for kTestLevel at offsets 0 and 10 give one queue holding two points, in
// call order.
void TestParameterChanges::Add(ParamID id, int offset, double value)
{
  int32 index = 0;
  int32 pointIndex = 0;
  addParameterData(id, index)->addPoint(offset, value, pointIndex);
}

// Collects the final point of each queue, in queue order. That is the value each parameter ends
// the block at; queues without points are skipped.
std::vector<std::pair<ParamID, double>> TestParameterChanges::LastPoints()
{
  std::vector<std::pair<ParamID, double>> points;
  for (const auto& queue : mQueues) {
    int32 offset = 0;
    double value = 0.0;
    if (queue->getPointCount() > 0 && queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
      points.emplace_back(queue->getParameterId(), value);
  }
  return points;
}

tresult PLUGIN_API TestComponentHandler::beginEdit(ParamID id)
{
  Record("begin(" + std::to_string(id) + ")");
  return kResultOk;
}

tresult PLUGIN_API TestComponentHandler::performEdit(ParamID id, ParamValue value)
{
  char text[64];
  // Writes the value with four decimals, for example perform(0,0.7300), so tests can compare plain
  // strings.
  std::snprintf(text, sizeof text, "perform(%u,%.4f)", static_cast<unsigned>(id), value);
  Record(text);
  return kResultOk;
}

tresult PLUGIN_API TestComponentHandler::endEdit(ParamID id)
{
  Record("end(" + std::to_string(id) + ")");
  return kResultOk;
}

tresult PLUGIN_API TestComponentHandler::restartComponent(int32 flags)
{
  Record("restart(" + std::to_string(flags) + ")");
  return kResultOk;
}

// Calls may arrive from any thread, hence the mutex. mCalls and mThreads are appended together, so
// entry i of each describes the same call.
void TestComponentHandler::Record(std::string call)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mCalls.push_back(std::move(call));
  mThreads.push_back(std::this_thread::get_id());
}

// Empties both lists together so they stay the same length. Only the call texts are returned.
std::vector<std::string> TestComponentHandler::Take()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mThreads.clear();
  return std::exchange(mCalls, {});
}

// Moves out each call paired with the thread it was made on, then empties both lists.
std::vector<std::pair<std::string, std::thread::id>> TestComponentHandler::TakeWithThreads()
{
  std::lock_guard<std::mutex> lock(mMutex);
  std::vector<std::pair<std::string, std::thread::id>> out;
  for (std::size_t i = 0; i < mCalls.size(); ++i)
    out.emplace_back(std::move(mCalls[i]), mThreads[i]);
  mCalls.clear();
  mThreads.clear();
  return out;
}

tresult PLUGIN_API TestRunLoopHandlers::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  if (!handler || fd < 0)
    return kInvalidArgument;
  // The handler is held with a reference of its own, which unregisterEventHandler gives back.
  // Registering the same handler twice stores two entries.
  handler->addRef();
  mHandlers.emplace_back(handler, fd);
  return kResultOk;
}

tresult PLUGIN_API TestRunLoopHandlers::unregisterEventHandler(Linux::IEventHandler* handler)
{
  // Only the first entry for the handler is removed and released.
  const auto it = std::find_if(mHandlers.begin(), mHandlers.end(), [&](const auto& h) { return h.first == handler; });
  if (it == mHandlers.end())
    return kInvalidArgument;
  it->first->release();
  mHandlers.erase(it);
  return kResultOk;
}

std::vector<int> TestRunLoopHandlers::WatchedDescriptors() const
{
  std::vector<int> fds;
  for (const auto& h : mHandlers)
    fds.push_back(h.second);
  return fds;
}

// The interval is only remembered as the last one asked for. These timers never fire on their own,
// only when FireTimers is called.
tresult PLUGIN_API TestRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  if (!handler)
    return kInvalidArgument;
  handler->addRef();
  mTimers.push_back(handler);
  mLastInterval = milliseconds;
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  auto it = std::find(mTimers.begin(), mTimers.end(), handler);
  if (it == mTimers.end())
    return kInvalidArgument;
  (*it)->release();
  mTimers.erase(it);
  return kResultOk;
}

void TestRunLoop::FireTimers()
{
  // Iterates over a copy, so an onTimer that registers or unregisters timers does not invalidate
  // the loop.
  for (Linux::ITimerHandler* timer : std::vector<Linux::ITimerHandler*>(mTimers))
    timer->onTimer();
}

tresult PLUGIN_API PollRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  // A zero interval is refused. The first call is due one interval after registration.
  if (!handler || milliseconds == 0)
    return kInvalidArgument;
  handler->addRef();
  const std::chrono::milliseconds interval(milliseconds);
  mTimers.push_back({handler, interval, Clock::now() + interval});
  return kResultOk;
}

tresult PLUGIN_API PollRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  const auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
  if (it == mTimers.end())
    return kInvalidArgument;
  mTimers.erase(it);
  handler->release();
  return kResultOk;
}

// Checks done before every round. Each round waits in poll until the earliest timer, the deadline
// or a ready descriptor, then dispatches descriptors before timers. It returns false only when the
// deadline passes first.
bool PollRunLoop::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    auto now = Clock::now();
    if (now >= deadline)
      return false;
    auto wake = deadline;
    for (const Timer& t : mTimers)
      wake = std::min(wake, t.next);
    std::vector<pollfd> fds;
    for (const auto& h : mHandlers)
      fds.push_back({h.second, POLLIN, 0});
    // An overdue timer makes wait negative. Clamping it to 0 makes poll return at once instead of
    // blocking.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, wait)));
    // A handler may unregister itself (or another) while it runs: look each one up again.
    for (const pollfd& p : fds) {
      // Hang-ups and errors are passed on as well, so the handler of a closed descriptor still
      // runs and can unregister itself.
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      const auto it = std::find_if(mHandlers.begin(), mHandlers.end(), [&](const auto& h) { return h.second == p.fd; });
      if (it != mHandlers.end())
        it->first->onFDIsSet(p.fd);
    }
    now = Clock::now();
    for (std::size_t i = 0; i < mTimers.size(); ++i) {
      if (mTimers[i].next > now)
        continue;
      // The next call one period after this one was due, or after now when it came late.
      mTimers[i].next = std::max(mTimers[i].next + mTimers[i].interval, now);
      ++mTimerCalls;
      Linux::ITimerHandler* handler = mTimers[i].handler;
      handler->onTimer();
    }
  }
  return true;
}

tresult PLUGIN_API TestHostContext::queryInterface(const TUID iid, void** obj)
{
  // IRunLoop is answered by the run loop when one was given. Every other interface goes to
  // HostApplication.
  if (mRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
    return mRunLoop->queryInterface(iid, obj);
  return HostApplication::queryInterface(iid, obj);
}

tresult PLUGIN_API TestHostContext::getName(Vst::String128 name)
{
  static constexpr char kName[] = "My VST3 HostApplication";
  // sizeof includes the terminating zero, so the copied name is terminated too.
  for (std::size_t i = 0; i < sizeof kName; ++i)
    name[i] = static_cast<char16>(kName[i]);
  return kResultTrue;
}

LoadedBundle::LoadedBundle(const std::string& soPath)
{
  // RTLD_NOW resolves every symbol at load, so a missing symbol fails here rather than in
  // mid-test.
  mHandle = dlopen(soPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle) {
    const char* error = dlerror();
    mError = error ? error : "dlopen failed";
    return;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(Symbol("ModuleEntry"));
  auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(Symbol("GetPluginFactory"));
  // Fails unless both entry points exist and ModuleEntry returns true. The bundle then stays
  // unusable with mError set, and mFactory stays unset.
  if (!entry || !getFactory || !entry(mHandle)) {
    mError = "entry points missing or ModuleEntry failed";
    return;
  }
  mFactory = getFactory();
  PClassInfo info;
  // Only the class at factory index 0 is used. Its id is what PluginInstance creates.
  if (mFactory && mFactory->getClassInfo(0, &info) == kResultOk)
    std::copy(std::begin(info.cid), std::end(info.cid), std::begin(mClassId));
}

LoadedBundle::~LoadedBundle()
{
  if (!mHandle)
    return;
  // The factory is released before ModuleExit and dlclose, so no object from the library remains
  // once it is unloaded.
  if (mFactory)
    mFactory->release();
  if (auto exit = reinterpret_cast<bool (*)()>(Symbol("ModuleExit")))
    exit();
  dlclose(mHandle);
}

void* LoadedBundle::Symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }

std::string BundleBinary(const std::string& bundleFolder)
{
  const std::string dir = bundleFolder + "/Contents/x86_64-linux";
  // For "/x/Foo.vst3" this gives "/x/Foo.vst3/Contents/x86_64-linux/Foo.so". With no slash, npos +
  // 1 is 0 and the whole name is kept; with no ".vst3", substr keeps it whole as well.
  std::string name = bundleFolder.substr(bundleFolder.find_last_of('/') + 1);
  name = name.substr(0, name.rfind(".vst3"));
  return dir + "/" + name + ".so";
}

PluginInstance::PluginInstance(LoadedBundle& bundle, FUnknown* context)
{
  if (!bundle.Ok())
    return;
  void* obj = nullptr;
  // Any failure leaves the instance with the pointers obtained so far. Processor and controller
  // stay null.
  if (bundle.Factory()->createInstance(bundle.ClassId(), IComponent::iid, &obj) != kResultOk || !obj)
    return;
  mComponent = static_cast<IComponent*>(obj);
  if (mComponent->initialize(context) != kResultOk)
    return;
  // Both interfaces are asked of the component object itself. Each query that succeeds adds a
  // reference, which the destructor releases.
  mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
  mComponent->queryInterface(IEditController::iid, reinterpret_cast<void**>(&mController));
  // Connects the recording handler, so every edit or restart the controller reports can be read
  // through Handler().
  if (mController)
    mController->setComponentHandler(&mHandler);
  mOutEvents.Clear();
}

PluginInstance::~PluginInstance()
{
  // Processing stops and the component deactivates before anything is released. The handler is
  // detached before the component is terminated.
  if (mProcessor) {
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    mProcessor->release();
  }
  if (mController) {
    mController->setComponentHandler(nullptr);
    mController->release();
  }
  if (mComponent) {
    mComponent->terminate();
    mComponent->release();
  }
}

tresult PluginInstance::Setup(double sampleRate, int maxBlock, bool doublePrecision, ProcessModes mode)
{
  mDouble = doublePrecision;
  mMaxBlock = maxBlock;
  mProcessMode = mode;
  ProcessSetup setup{mode, doublePrecision ? kSample64 : kSample32, maxBlock, sampleRate};
  // Deactivates first, since a setupProcessing call while active is refused. On a refusal the
  // instance stays inactive and keeps its old buffers.
  mComponent->setActive(false);
  const tresult result = mProcessor->setupProcessing(setup);
  if (result != kResultOk)
    return result;
  mComponent->setActive(true);
  mProcessor->setProcessing(true);
  // Buffers for both precisions are sized to maxBlock. Process writes and copies at most mMaxBlock
  // frames of them.
  mOut.assign(2, std::vector<double>(static_cast<std::size_t>(maxBlock), 0.0));
  mOut32.assign(2, std::vector<float>(static_cast<std::size_t>(maxBlock), 0.0f));
  mIn64.assign(2, std::vector<double>(static_cast<std::size_t>(maxBlock), 0.0));
  mIn32.assign(2, std::vector<float>(static_cast<std::size_t>(maxBlock), 0.0f));
  return kResultOk;
}

tresult PluginInstance::Process(int nFrames, TestEventList* events, TestParameterChanges* changes,
                                const std::vector<std::vector<double>>* inputs, bool inputBus)
{
  double* out64[2] = {mOut[0].data(), mOut[1].data()};
  float* out32[2] = {mOut32[0].data(), mOut32[1].data()};
  double* in64[2] = {mIn64[0].data(), mIn64[1].data()};
  float* in32[2] = {mIn32[0].data(), mIn32[1].data()};
  AudioBusBuffers outBus;
  outBus.numChannels = 2;
  if (mDouble)
    outBus.channelBuffers64 = out64;
  else
    outBus.channelBuffers32 = out32;
  AudioBusBuffers inBus;
  // The bus announces as many channels as given, but at most two are copied into the buffers. With
  // no inputs it announces zero channels.
  inBus.numChannels = inputs ? static_cast<int32>(inputs->size()) : 0;
  if (inputs)
    for (std::size_t c = 0; c < inputs->size() && c < 2; ++c)
      for (int i = 0; i < nFrames && i < mMaxBlock; ++i) {
        mIn64[c][static_cast<std::size_t>(i)] = (*inputs)[c][static_cast<std::size_t>(i)];
        mIn32[c][static_cast<std::size_t>(i)] = static_cast<float>((*inputs)[c][static_cast<std::size_t>(i)]);
      }
  if (mDouble)
    inBus.channelBuffers64 = in64;
  else
    inBus.channelBuffers32 = in32;

  ProcessData data;
  data.processMode = mProcessMode;
  data.symbolicSampleSize = mDouble ? kSample64 : kSample32;
  data.numSamples = nFrames;
  // With inputBus false the plug-in gets no input bus at all, unlike an input bus with zero
  // channels.
  data.numInputs = inputBus ? 1 : 0;
  data.inputs = inputBus ? &inBus : nullptr;
  data.numOutputs = 1;
  data.outputs = &outBus;
  data.inputParameterChanges = changes;
  data.inputEvents = events;
  // Output events are cleared on each call, so OutEvents holds only the latest block's events.
  mOutEvents.Clear();
  data.outputEvents = &mOutEvents;
  mOutChanges.Clear();
  data.outputParameterChanges = mOfferOutChanges ? &mOutChanges : nullptr;
  const tresult result = mProcessor->process(data);
  // Each parameter's last output point is appended to mOutChangeLog, which grows across calls.
  if (mOutChanges.getParameterCount() > 0)
    for (const auto& point : mOutChanges.LastPoints())
      mOutChangeLog.push_back(point);
  // In single precision the float output is widened into mOut, so Out() always reads doubles
  // whatever the precision.
  if (!mDouble)
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < nFrames && i < mMaxBlock; ++i)
        mOut[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
            mOut32[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
  return result;
}

std::vector<std::uint8_t> PluginInstance::GetState()
{
  MemoryStream stream;
  // A failing getState yields an empty vector. After writing, tell gives the stream's position,
  // which is the number of bytes written.
  if (mComponent->getState(&stream) != kResultOk)
    return {};
  int64 size = 0;
  stream.tell(&size);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.getData());
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

tresult PluginInstance::SetState(const std::vector<std::uint8_t>& bytes)
{
  // The copy supplies writable memory for the stream to wrap.
  std::vector<std::uint8_t> copy = bytes;
  MemoryStream stream(copy.data(), static_cast<TSize>(copy.size()));
  const tresult result = mComponent->setState(&stream);
  int64 pos = 0;
  // Rewinds so the controller reads the same bytes from the start. The controller's own answer is
  // ignored; only the component's result is returned.
  stream.seek(0, IBStream::kIBSeekSet, &pos);
  mController->setComponentState(&stream);
  return result;
}

std::vector<PluginInstance::ParamRow> PluginInstance::VisibleParams()
{
  std::vector<ParamRow> rows;
  for (int32 i = 0; i < mController->getParameterCount(); ++i) {
    ParameterInfo info{};
    // Indexes whose info fails are skipped along with hidden ones, so a row's position need not
    // equal its index.
    if (mController->getParameterInfo(i, info) != kResultOk || (info.flags & ParameterInfo::kIsHidden))
      continue;
    rows.push_back({info.id, Ascii(info.title), Ascii(info.units), info.flags, info.stepCount,
                    info.defaultNormalizedValue, info.unitId});
  }
  return rows;
}

std::string PluginInstance::DisplayText(ParamID id, double normalized)
{
  String128 text{};
  if (mController->getParamStringByValue(id, normalized, text) != kResultOk)
    return "<error>";
  return Ascii(text);
}

std::string Ascii(const TChar* text)
{
  std::string out;
  // Reads at most 128 characters, stopping at the first zero. Characters outside ASCII become '?'.
  for (int i = 0; i < 128 && text[i]; ++i)
    out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
  return out;
}

int ThreadCount()
{
  int n = 0;
  // Each entry in /proc/self/task besides "." and ".." is one thread of this process. If the
  // directory cannot be opened, the count is 0.
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.')
        ++n;
    closedir(dir);
  }
  return n;
}

} // namespace iplug::test
