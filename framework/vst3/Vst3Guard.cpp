// The one failure line of a guarded entry point.
#include "framework/vst3/Vst3Guard.h"

#include "framework/base/FrameworkLog.h"

namespace iplug {

void LogVst3CallFailure(const char* call, const char* reason) noexcept
{
  try {
    FrameworkLog("VST3: %s failed: %s", call, reason ? reason : "");
  } catch (...) {}
}

} // namespace iplug
