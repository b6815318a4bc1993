// Module entry and exit.
#include "framework/vst3/Vst3Module.h"

#include <atomic>

#include "framework/vst3/Vst3Factory.h"
#include "framework/vst3/Vst3Guard.h"
#include "framework/vst3/Vst3UIThread.h"

namespace iplug {

namespace {

// Enter calls not yet matched by an Exit.
std::atomic<int> gEntries{0};

void Shutdown()
{
  Vst3UIThread::StopTickThread();
  Vst3Factory::ReleaseModuleReference();
}

} // namespace

bool Vst3Module::Enter()
{
  gEntries.fetch_add(1);
  return true;
}

bool Vst3Module::Exit()
{
  int entries = gEntries.load();
  // Decrements, but never below zero. entries keeps the value before the decrement, so only the
  // exit that takes the count from 1 to 0 shuts down. An unmatched exit returns true.
  while (entries > 0 && !gEntries.compare_exchange_weak(entries, entries - 1)) {}
  if (entries != 1)
    return true;
  const Steinberg::tresult result = Vst3Guarded("ModuleExit", [] {
    Shutdown();
    return Steinberg::kResultOk;
  });
  return result == Steinberg::kResultOk;
}

} // namespace iplug
