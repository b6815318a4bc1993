// Steady millisecond clock. Tests can replace the real clock with a manual one, so that code
// that waits or times out is tested without sleeping.
#pragma once

#include <cstdint>

namespace cv9::platform {

// Milliseconds of a monotonic clock (or of the manual test clock once a test has set it).
std::int64_t SteadyMs();

namespace test {

// Switches SteadyMs() to a manual clock that reads ms until changed.
void SetSteadyMs(std::int64_t ms);
// Moves the manual clock forward by ms and switches to it (from its last set value, 0 at start).
void AdvanceSteadyMs(std::int64_t ms);
// Switches SteadyMs() back to the monotonic clock.
void UseRealSteadyClock();

} // namespace test

} // namespace cv9::platform
