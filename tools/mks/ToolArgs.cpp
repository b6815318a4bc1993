// Command-line options of the cv9-mks commands.
#include "tools/mks/ToolArgs.h"

#include <charconv>

namespace cv9::mks {

bool ToolArgs::Parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
                     const std::set<std::string>& flags, std::string& error)
{
  // Any argument not starting with "--" is a positional, such as "-v" or "-". Flags are checked
  // first, so a name in both sets counts as a flag. A valued option takes the next argument even
  // when it starts with "--".
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      mPositionals.push_back(a);
      continue;
    }
    if (flags.count(a)) {
      mFlags.insert(a);
    } else if (valued.count(a)) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      // The multimap keeps every value of a repeated option, in the order given.
      mValues.emplace(a, args[++i]);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

std::optional<std::string> ToolArgs::Value(const std::string& option) const
{
  const auto range = mValues.equal_range(option);
  if (range.first == range.second)
    return std::nullopt;
  // Equal keys stay in insertion order in a multimap, so the last element of the range is the last
  // value given.
  return std::prev(range.second)->second;
}

std::vector<std::string> ToolArgs::Values(const std::string& option) const
{
  std::vector<std::string> out;
  const auto range = mValues.equal_range(option);
  for (auto it = range.first; it != range.second; ++it)
    out.push_back(it->second);
  return out;
}

std::optional<std::int64_t> ParseInteger(const std::string& text, std::int64_t lo, std::int64_t hi)
{
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars accepts a leading minus but no plus or spaces. The end check rejects trailing text
  // such as "12ms", and a number too large for int64 sets ec. "08" parses to 8.
  if (text.empty() || ec != std::errc() || ptr != end || v < lo || v > hi)
    return std::nullopt;
  return v;
}

} // namespace cv9::mks
