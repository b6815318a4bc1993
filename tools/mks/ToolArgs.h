// Command-line options of the cv9-mks commands: "--name VALUE" pairs, flags and positionals.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cv9::mks {

class ToolArgs {
public:
  // `valued`: options that take a value; `flags`: options that do not. False (and `error`) for an
  // unknown option or a value that is missing.
  bool Parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
             const std::set<std::string>& flags, std::string& error);

  bool Has(const std::string& option) const { return mValues.count(option) > 0 || mFlags.count(option) > 0; }
  // The last value given, or nothing.
  std::optional<std::string> Value(const std::string& option) const;
  // Every value given, in order.
  std::vector<std::string> Values(const std::string& option) const;
  const std::vector<std::string>& Positionals() const { return mPositionals; }

private:
  std::multimap<std::string, std::string> mValues;
  std::set<std::string> mFlags;
  std::vector<std::string> mPositionals;
};

// A whole decimal number in [lo, hi].
std::optional<std::int64_t> ParseInteger(const std::string& text, std::int64_t lo, std::int64_t hi);

} // namespace cv9::mks
