// Environment reader.
#include "platform/Environment.h"

#include <cstdlib>

namespace cv9::platform {

std::string GetEnv(const char* name)
{
  // getenv gives null for an unset variable; that case and an empty value both come back as an
  // empty string.
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

void SetEnv(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

} // namespace cv9::platform
