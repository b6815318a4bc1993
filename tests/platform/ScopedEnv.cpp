// Environment variables changed for one test and restored afterwards.
#include "tests/platform/ScopedEnv.h"

#include <cstdlib>

namespace cv9::testing {

ScopedEnv::~ScopedEnv()
{
  for (const auto& [name, value] : mSaved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

void ScopedEnv::Remember(const std::string& name)
{
  // Only the first value is kept, so setting a name twice still restores the value it had before
  // the test.
  if (mSaved.count(name))
    return;
  const char* current = std::getenv(name.c_str());
  // nullopt marks a variable that was absent, so the destructor removes it instead of setting it
  // to an empty value.
  mSaved[name] = current ? std::optional<std::string>(current) : std::nullopt;
}

void ScopedEnv::Set(const std::string& name, const std::string& value)
{
  Remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::Unset(const std::string& name)
{
  Remember(name);
  ::unsetenv(name.c_str());
}

void ScopedEnv::Apply(const std::string& name, const std::optional<std::string>& value)
{
  if (value)
    Set(name, *value);
  else
    Unset(name);
}

} // namespace cv9::testing
