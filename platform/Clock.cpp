// Steady millisecond clock and local wall-clock time, each with a manual mode for tests.
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace cv9::platform {

namespace {
// Set by the test hooks; while it is true, SteadyMs returns gManualMs instead of the monotonic
// clock.
std::atomic<bool> gManual{false};
std::atomic<std::int64_t> gManualMs{0};

std::atomic<bool> gManualLocal{false};
// Guards gManualLocalTime, a multi-field struct that cannot be loaded atomically; only the flag is
// atomic.
std::mutex gManualLocalMutex;
LocalTime gManualLocalTime;
} // namespace

LocalTime LocalTimeNow()
{
  if (gManualLocal.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gManualLocalMutex);
    return gManualLocalTime;
  }
  using namespace std::chrono;
  const auto sinceEpoch = system_clock::now().time_since_epoch();
  // floor rather than truncation keeps the millisecond remainder within 0..999 even for times
  // before the epoch.
  const auto wholeSeconds = floor<seconds>(sinceEpoch);
  const std::time_t t = static_cast<std::time_t>(wholeSeconds.count());
  std::tm fields{};
  // localtime_r writes into the caller's fields, so concurrent calls do not share a static buffer.
  localtime_r(&t, &fields);
  LocalTime now;
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  now.year = fields.tm_year + 1900;
  now.month = fields.tm_mon + 1;
  now.day = fields.tm_mday;
  now.hour = fields.tm_hour;
  now.minute = fields.tm_min;
  now.second = fields.tm_sec;
  now.millisecond = static_cast<int>(duration_cast<milliseconds>(sinceEpoch - wholeSeconds).count());
  return now;
}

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
  // The flag is stored with release after the value, so a reader that sees it through its acquire
  // load also sees the new value.
  gManual.store(true, std::memory_order_release);
}

void AdvanceSteadyMs(std::int64_t ms)
{
  // Adds to the last stored value (0 if never set), so two calls of 100 make the clock read 200.
  gManualMs.fetch_add(ms, std::memory_order_relaxed);
  gManual.store(true, std::memory_order_release);
}

void UseRealSteadyClock() { gManual.store(false, std::memory_order_release); }

void SetLocalTime(const LocalTime& time)
{
  std::lock_guard<std::mutex> lock(gManualLocalMutex);
  gManualLocalTime = time;
  gManualLocal.store(true, std::memory_order_release);
}

void UseRealLocalTime() { gManualLocal.store(false, std::memory_order_release); }

} // namespace test

} // namespace cv9::platform
