// The one failure line of a guarded entry point.
#include "framework/base/EntryGuard.h"

#include "framework/base/FrameworkLog.h"

namespace iplug {

void LogGuardedFailure(const char* api, const char* call, const char* reason) noexcept
{
  try {
    FrameworkLog("%s: %s failed: %s", api, call, reason ? reason : "");
  } catch (...) {}
}

} // namespace iplug
