// Environment reader.
#include "platform/Environment.h"

#include <cstdlib>

namespace cv9::platform {

std::string GetEnv(const char* name)
{
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

} // namespace cv9::platform
