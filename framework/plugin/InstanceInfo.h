// What a format hands to MakePlug when it creates an instance.
#pragma once

namespace iplug {

struct InstanceInfo {
  // The standalone program's application host; the plug-in formats pass nothing.
  void* mAppHost = nullptr;
};

} // namespace iplug
