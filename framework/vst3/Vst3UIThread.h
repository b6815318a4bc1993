// The VST3 plug-ins' user-interface thread: one process-wide recursive mutex taken by every call
// the framework treats as UI-thread work (state, controller and view calls, ticks), and the
// shared thread that runs the 20 ms ticks of all instances whose host offers no run loop.
#pragma once

#include <mutex>

namespace iplug {

class Vst3Tickable {
public:
  virtual ~Vst3Tickable() = default;
  // Runs with the UI mutex held.
  virtual void Tick() = 0;
};

class Vst3UIThread {
public:
  static constexpr int kTickPeriodMs = 20;

  static std::recursive_mutex& Mutex();

  // Both must be called without holding Mutex(): the thread is started and joined outside it.
  // The first instance added starts the thread; removing the last one stops and joins it.
  // Throws (having added nothing) when the thread cannot be started.
  static void AddToTickThread(Vst3Tickable* tickable);
  static void RemoveFromTickThread(Vst3Tickable* tickable);
  // Module exit or unload: stops the thread whatever is still registered.
  static void StopTickThread();
  static bool IsTickThreadRunning();
  // True on the shared tick thread (the plug-in's own), false on every other thread.
  static bool OnTickThread();
};

} // namespace iplug
