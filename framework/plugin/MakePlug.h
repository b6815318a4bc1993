// The framework's factory function. Every format creates instances only through MakePlug, which
// constructs under one process-wide lock (created on first use) so that two hosts' threads never
// construct at the same time.
#pragma once

#include <mutex>

#include "framework/plugin/InstanceInfo.h"

namespace iplug {

class IPlugAPIBase;

// The process-wide construction lock.
std::mutex& MakePlugMutex();

// Constructs one Plug under the construction lock. nullptr when the allocation fails.
template <class Plug>
Plug* ConstructPlugLocked(const InstanceInfo& info)
{
  std::lock_guard<std::mutex> lock(MakePlugMutex());
  return new (std::nothrow) Plug(info);
}

// Declared here and defined once by the product for its plug-in class, e.g.
//   IPlugAPIBase* iplug::MakePlug(const InstanceInfo& info) { return ConstructPlugLocked<MyPlug>(info); }
IPlugAPIBase* MakePlug(const InstanceInfo& info);

} // namespace iplug
