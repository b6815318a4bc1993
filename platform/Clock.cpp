// Steady millisecond clock with a manual mode for tests.
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace cv9::platform {

namespace {
std::atomic<bool> gManual{false};
std::atomic<std::int64_t> gManualMs{0};
} // namespace

std::int64_t SteadyMs()
{
  if (gManual.load(std::memory_order_acquire))
    return gManualMs.load(std::memory_order_relaxed);
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace test {

void SetSteadyMs(std::int64_t ms)
{
  gManualMs.store(ms, std::memory_order_relaxed);
  gManual.store(true, std::memory_order_release);
}

void AdvanceSteadyMs(std::int64_t ms)
{
  gManualMs.fetch_add(ms, std::memory_order_relaxed);
  gManual.store(true, std::memory_order_release);
}

void UseRealSteadyClock() { gManual.store(false, std::memory_order_release); }

} // namespace test

} // namespace cv9::platform
