// The construction lock behind MakePlug.
#include "framework/plugin/MakePlug.h"

namespace iplug {

std::mutex& MakePlugMutex()
{
  // A function-local static: created on first use, thread-safe to create, destroyed at exit.
  static std::mutex mutex;
  return mutex;
}

} // namespace iplug
