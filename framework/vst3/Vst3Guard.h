// The VST3 adapter's answers of the entry-point guard (framework/base/EntryGuard.h): every call the
// host makes runs its body through one of these, and a failure answers kOutOfMemory when memory
// ran out and kInternalError for anything else, after one log line "VST3: <call> failed: <reason>".
#pragma once

#include "framework/base/EntryGuard.h"
#include "pluginterfaces/base/funknown.h"

namespace iplug {

// The SDK's result for how a guarded body ended; `answer` is the body's own when it ended well.
inline Steinberg::tresult Vst3Result(GuardedFailure failure, Steinberg::tresult answer)
{
  switch (failure) {
  case GuardedFailure::kNone:
    return answer;
  case GuardedFailure::kOutOfMemory:
    return Steinberg::kOutOfMemory;
  default:
    return Steinberg::kInternalError;
  }
}

// The body's answer, or the failure's result after one log line.
template <class Body>
Steinberg::tresult Vst3Guarded(const char* call, Body&& body) noexcept
{
  Steinberg::tresult answer = Steinberg::kResultOk;
  const GuardedFailure failure = RunGuarded("VST3", call, [&] { answer = body(); });
  return Vst3Result(failure, answer);
}

// The audio thread logs nothing: a failure there is answered alone.
template <class Body>
Steinberg::tresult Vst3GuardedAudio(Body&& body) noexcept
{
  Steinberg::tresult answer = Steinberg::kResultOk;
  const GuardedFailure failure = RunGuardedSilently([&] { answer = body(); });
  return Vst3Result(failure, answer);
}

// For calls that answer a value: `onFailure` after one log line.
template <class T, class Body>
T Vst3GuardedValue(const char* call, T onFailure, Body&& body) noexcept
{
  T answer = onFailure;
  RunGuarded("VST3", call, [&] { answer = body(); });
  return answer;
}

} // namespace iplug
