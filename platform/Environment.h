// Reading the process environment. Values are read at each call, never cached, so that tests can
// point the program at a sandbox by setting variables.
#pragma once

#include <string>

namespace cv9::platform {

// The value of an environment variable; an empty text when it is unset or set to nothing, which
// every caller treats alike.
std::string GetEnv(const char* name);

} // namespace cv9::platform
