// The UI mutex and the shared tick thread.
#include "framework/vst3/Vst3UIThread.h"

#include "platform/SignalStack.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace iplug {

namespace {

struct TickThreadState {
  // Declared first so that it is destroyed last, after the destructor has joined the thread.
  std::recursive_mutex uiMutex;
  std::mutex lifecycle; // start and stop; never taken by the thread itself
  std::thread thread;
  std::vector<Vst3Tickable*> tickables; // guarded by the UI mutex
  std::mutex stopMutex;
  std::condition_variable wake;
  bool stop = false;

  // The library is being unloaded: no thread may outlive the code it runs.
  ~TickThreadState();
};

TickThreadState& State()
{
  static TickThreadState state;
  return state;
}

// The running tick thread, compared rather than kept in a thread_local: the C library allocates
// a loaded library's thread-locals on each thread's first touch (the audio thread's too) and ends
// the process when that allocation fails.
std::atomic<std::thread::id> gTickThread{};

void TickLoop()
{
  gTickThread.store(std::this_thread::get_id());
  cv9::platform::UseThreadSignalStack();
  TickThreadState& s = State();
  std::unique_lock<std::mutex> lock(s.stopMutex);
  while (!s.wake.wait_for(lock, std::chrono::milliseconds(Vst3UIThread::kTickPeriodMs), [&] { return s.stop; })) {
    lock.unlock();
    {
      std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
      for (Vst3Tickable* t : s.tickables)
        t->Tick();
    }
    lock.lock();
  }
  // A thread that stopped itself was detached, and its successor may have started already.
  std::thread::id self = std::this_thread::get_id();
  gTickThread.compare_exchange_strong(self, std::thread::id{});
}

// Caller holds s.lifecycle and not the UI mutex.
void StopLocked(TickThreadState& s)
{
  if (!s.thread.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(s.stopMutex);
    s.stop = true;
  }
  s.wake.notify_all();
  if (s.thread.get_id() == std::this_thread::get_id())
    s.thread.detach();
  else
    s.thread.join();
}

TickThreadState::~TickThreadState()
{
  std::lock_guard<std::mutex> lock(lifecycle);
  StopLocked(*this);
}

} // namespace

std::recursive_mutex& Vst3UIThread::Mutex() { return State().uiMutex; }

bool Vst3UIThread::OnTickThread() { return gTickThread.load() == std::this_thread::get_id(); }

void Vst3UIThread::AddToTickThread(Vst3Tickable* tickable)
{
  TickThreadState& s = State();
  std::lock_guard<std::mutex> lifecycle(s.lifecycle);
  {
    std::lock_guard<std::recursive_mutex> ui(Mutex());
    if (std::find(s.tickables.begin(), s.tickables.end(), tickable) == s.tickables.end())
      s.tickables.push_back(tickable);
  }
  if (!s.thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(s.stopMutex);
      s.stop = false;
    }
    try {
      s.thread = std::thread(TickLoop);
    } catch (...) {
      // No thread: the caller's initialize fails, and nothing may keep its pointer.
      std::lock_guard<std::recursive_mutex> ui(Mutex());
      s.tickables.erase(std::remove(s.tickables.begin(), s.tickables.end(), tickable), s.tickables.end());
      throw;
    }
  }
}

void Vst3UIThread::RemoveFromTickThread(Vst3Tickable* tickable)
{
  TickThreadState& s = State();
  std::lock_guard<std::mutex> lifecycle(s.lifecycle);
  bool empty = false;
  {
    std::lock_guard<std::recursive_mutex> ui(Mutex());
    s.tickables.erase(std::remove(s.tickables.begin(), s.tickables.end(), tickable), s.tickables.end());
    empty = s.tickables.empty();
  }
  if (empty)
    StopLocked(s);
}

void Vst3UIThread::StopTickThread()
{
  TickThreadState& s = State();
  std::lock_guard<std::mutex> lifecycle(s.lifecycle);
  StopLocked(s);
  std::lock_guard<std::recursive_mutex> ui(Mutex());
  s.tickables.clear();
}

bool Vst3UIThread::IsTickThreadRunning()
{
  TickThreadState& s = State();
  std::lock_guard<std::mutex> lifecycle(s.lifecycle);
  return s.thread.joinable();
}

} // namespace iplug
