// The effect-memory thread: sleeps on its wake word, provides, and ends when told.
#include "core/plugin/EffectMemoryThread.h"

#include <exception>

#include "io/Logger.h"

namespace cv9 {

bool EffectMemoryThread::Start() noexcept
{
  if (mThread.joinable())
    return true;
  mStop.store(false, std::memory_order_release);
  try {
    mThread = std::thread([this] { Run(); });
  } catch (const std::exception&) {
    return false;
  }
  mRunning.store(true, std::memory_order_release);
  return true;
}

void EffectMemoryThread::Stop() noexcept
{
  if (!mThread.joinable())
    return;
  mStop.store(true, std::memory_order_release);
  mWake.Wake();
  mThread.join();
  mRunning.store(false, std::memory_order_release);
}

void EffectMemoryThread::Run() noexcept
{
  while (!mStop.load(std::memory_order_acquire)) {
    // Read before the work: a wake that comes during it makes the next wait return at once.
    const std::uint32_t seen = mWake.Seen();
    try {
      mRack.provide();
    } catch (const std::exception& e) {
      Logger::Instance().Log("Effect memory: %s; tried again later", e.what());
    }
    mWake.WaitFor(seen, kRetryMs);
  }
}

} // namespace cv9
