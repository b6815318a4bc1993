// No C++ exception leaves our code through a call that a host or the system makes into it (a
// plug-in format's entry points, the audio and MIDI libraries' callbacks, the standalone program's
// main loop handlers): an exception there would end the host or the program. Each such call runs
// its body through RunGuarded, which catches whatever the body throws, logs one line naming the
// call and tells what went wrong; the caller answers in its own terms (a VST3 result, a silent
// block, a failed step). What the body built is released by its own destructors.
#pragma once

#include <exception>
#include <new>

namespace iplug {

enum class GuardedFailure { kNone, kOutOfMemory, kOther };

// "<api>: <call> failed: <reason>"; never throws (the line is lost when even that cannot be made).
void LogGuardedFailure(const char* api, const char* call, const char* reason) noexcept;

template <class Body>
GuardedFailure RunGuarded(const char* api, const char* call, Body&& body) noexcept
{
  try {
    body();
    return GuardedFailure::kNone;
  } catch (const std::bad_alloc&) {
    LogGuardedFailure(api, call, "out of memory");
    return GuardedFailure::kOutOfMemory;
  } catch (const std::exception& e) {
    LogGuardedFailure(api, call, e.what());
  } catch (...) {
    LogGuardedFailure(api, call, "unknown exception");
  }
  return GuardedFailure::kOther;
}

// The audio thread logs nothing: a failure there is only answered.
template <class Body>
GuardedFailure RunGuardedSilently(Body&& body) noexcept
{
  try {
    body();
    return GuardedFailure::kNone;
  } catch (const std::bad_alloc&) {
    return GuardedFailure::kOutOfMemory;
  } catch (...) {
    return GuardedFailure::kOther;
  }
}

} // namespace iplug
