// Reading the process environment. Values are read at each call, never cached, so that tests can
// point the program at a sandbox by setting variables.
#pragma once

#include <string>

namespace cv9::platform {

// The value of an environment variable; an empty text when it is unset or set to nothing, which
// every caller treats alike.
std::string GetEnv(const char* name);

// Sets a variable of the process environment (UI thread; before anything that reads it starts).
void SetEnv(const char* name, const std::string& value);

} // namespace cv9::platform
