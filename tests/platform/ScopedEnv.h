// Test helper: sets or removes environment variables and restores every one it touched when it
// goes out of scope, so a test can point the folder lookups at a sandbox.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace cv9::testing {

class ScopedEnv {
public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);
  // nullopt removes the variable; a value (also an empty one) sets it.
  void Apply(const std::string& name, const std::optional<std::string>& value);

private:
  void Remember(const std::string& name);

  std::map<std::string, std::optional<std::string>> mSaved;
};

} // namespace cv9::testing
