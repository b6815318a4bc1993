// The plug-in's own thread that makes and frees the effects' memory while the host plays in real
// time, so that an effect type chosen by automation, the page or a state lands in every host, also
// in one whose run loop never runs the idle tick, and no host call waits while an effect is made.
//
// A type change wakes it through a futex word (platform/WakeWord.h): from the audio thread an atomic
// increment and one non-blocking wake system call, no lock, no allocation. Woken, it makes and
// prepares what the slots' types need under the rack's own lock only (no parameter, controller or
// state call takes it), then sleeps again; it also looks every kRetryMs by itself, which retries a
// make that ran out of memory and frees what the slots gave up.
//
// Bound: the instance is usually there before the slot's 10 ms fade-out of the old type ends, so
// the new type starts at once after it; otherwise the slot stays dry until it arrives, which takes
// the thread's wake-up plus the making and preparing of that one effect (a Reverb, measured at most
// 8 ms on a quiet machine), and kRetryMs more after a try that ran out of memory. The new type then
// fades in over 10 ms.
#pragma once

#include <atomic>
#include <thread>

#include "fx/dsp/EffectRack.h"
#include "platform/WakeWord.h"

namespace cv9 {

class EffectMemoryThread {
public:
  static constexpr int kRetryMs = 100;

  explicit EffectMemoryThread(dsp::EffectRack& rack) : mRack(rack) {}
  ~EffectMemoryThread() { Stop(); }
  EffectMemoryThread(const EffectMemoryThread&) = delete;
  EffectMemoryThread& operator=(const EffectMemoryThread&) = delete;

  // Not the audio thread. Starts the thread unless it runs; false when it cannot be started (the
  // caller then provides on its idle tick).
  bool Start() noexcept;
  // Not the audio thread: ends the thread and waits for it (at most one make).
  void Stop() noexcept;
  bool Running() const { return mRunning.load(std::memory_order_acquire); }
  // Any thread, the audio thread included: a type was posted.
  void Wake() noexcept { mWake.Wake(); }

private:
  void Run() noexcept;

  dsp::EffectRack& mRack;
  platform::WakeWord mWake;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mRunning{false};
  std::thread mThread;
};

} // namespace cv9
