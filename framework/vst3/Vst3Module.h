// The module's life as the host calls it. (A library unloaded without an exit call is cleaned up
// by the factory's and the tick thread's own static guards: no thread outlives the code it runs.)
#pragma once

namespace iplug {

class Vst3Module {
public:
  static bool Enter();
  // The last exit stops the shared tick thread and drops the module's factory reference; false
  // (logged) when that failed.
  static bool Exit();
};

} // namespace iplug
