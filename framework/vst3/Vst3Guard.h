// No C++ exception leaves the library through a call of the host: every entry point runs its body
// through one of these. A failure logs one line naming the call and answers the SDK's result,
// kOutOfMemory when memory ran out and kInternalError for anything else; what the body built is
// released by its own destructors (or by the cleanup the entry point passes).
#pragma once

#include <exception>
#include <new>

#include "pluginterfaces/base/funknown.h"

namespace iplug {

// "VST3: <call> failed: <reason>"; never throws (the line is lost when even that cannot be made).
void LogVst3CallFailure(const char* call, const char* reason) noexcept;

// The body's answer, or the failure's result after one log line.
template <class Body>
Steinberg::tresult Vst3Guarded(const char* call, Body&& body) noexcept
{
  try {
    return body();
  } catch (const std::bad_alloc&) {
    LogVst3CallFailure(call, "out of memory");
    return Steinberg::kOutOfMemory;
  } catch (const std::exception& e) {
    LogVst3CallFailure(call, e.what());
  } catch (...) {
    LogVst3CallFailure(call, "unknown exception");
  }
  return Steinberg::kInternalError;
}

// The audio thread logs nothing: a failure there is answered with kInternalError alone.
template <class Body>
Steinberg::tresult Vst3GuardedAudio(Body&& body) noexcept
{
  try {
    return body();
  } catch (...) {
    return Steinberg::kInternalError;
  }
}

// For calls that answer a value: `onFailure` after one log line.
template <class T, class Body>
T Vst3GuardedValue(const char* call, T onFailure, Body&& body) noexcept
{
  const Steinberg::tresult result = Vst3Guarded(call, [&] {
    onFailure = body();
    return Steinberg::kResultOk;
  });
  (void)result;
  return onFailure;
}

} // namespace iplug
