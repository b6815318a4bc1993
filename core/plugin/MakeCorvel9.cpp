// The framework's factory function for one build. A file of its own, so that a program holding
// two builds takes it only from the one whose factory it calls.
#include "core/plugin/Corvel9.h"
#include "framework/plugin/MakePlug.h"

iplug::IPlugAPIBase* iplug::MakePlug(const iplug::InstanceInfo& info)
{
  return iplug::ConstructPlugLocked<cv9::Corvel9>(info);
}
