// Steady millisecond clock and the local wall-clock time. Tests can replace either with a manual
// one, so that code that waits, times out or stamps a name is tested without sleeping.
#pragma once

#include <cstdint>

namespace cv9::platform {

// Milliseconds of a monotonic clock (or of the manual test clock once a test has set it).
std::int64_t SteadyMs();

// A moment of the wall clock in the user's time zone.
struct LocalTime {
  int year = 1970;
  int month = 1; // 1..12
  int day = 1;   // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0; // 0..60 (a leap second)
  int millisecond = 0;
};

// Now in the local time zone (or the manual local time once a test has set it).
LocalTime LocalTimeNow();

// Work that is due at most once per interval of SteadyMs() (a check that costs a system call): the
// first call is due, and so is one after the clock went back (a test's manual clock).
class EveryInterval {
public:
  explicit EveryInterval(std::int64_t intervalMs) : mIntervalMs(intervalMs) {}
  bool Due()
  {
    const std::int64_t now = SteadyMs();
    if (mStarted && now >= mLastMs && now - mLastMs < mIntervalMs)
      return false;
    mStarted = true;
    mLastMs = now;
    return true;
  }

private:
  std::int64_t mIntervalMs;
  std::int64_t mLastMs = 0;
  bool mStarted = false;
};

namespace test {

// Switches LocalTimeNow() to answer time until changed, and back to the wall clock.
void SetLocalTime(const LocalTime& time);
void UseRealLocalTime();

// Switches SteadyMs() to a manual clock that reads ms until changed.
void SetSteadyMs(std::int64_t ms);
// Moves the manual clock forward by ms and switches to it (from its last set value, 0 at start).
void AdvanceSteadyMs(std::int64_t ms);
// Switches SteadyMs() back to the monotonic clock.
void UseRealSteadyClock();

} // namespace test

} // namespace cv9::platform
