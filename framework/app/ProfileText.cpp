// Profile-text parsing for the standalone host's settings file.
#include "framework/app/ProfileText.h"

#include <algorithm>
#include <cctype>

namespace iplug {
namespace {

// The carriage return counts as blank, so lines of a file with CRLF endings lose their trailing
// '\r' when trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s)
{
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s)
{
  std::string out(s);
  // Each char goes through unsigned char before tolower, because a negative char value passed to
  // tolower is undefined behaviour.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

} // namespace

ProfileText::ProfileText(std::string_view text)
{
  std::string section;
  bool inSection = false;
  while (!text.empty()) {
    // A last line without '\n' gives npos, so substr takes the rest of the text and the next step
    // empties it, which ends the loop.
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';')
      continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A "[" line without "]" turns sections off, so every key after it is dropped until the next
      // valid header.
      inSection = close != std::string_view::npos;
      if (inSection)
        section = Lower(Trim(line.substr(1, close - 1)));
      continue;
    }
    const std::size_t eq = line.find('=');
    // Key lines before the first valid header, and lines without '=', are skipped.
    if (!inSection || eq == std::string_view::npos)
      continue;
    // The split is at the first '=', so "Name = a=b" stores key "name" with value "a=b".
    mEntries.push_back({section, Lower(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
  }
}

std::optional<std::string> ProfileText::Get(std::string_view section, std::string_view key) const
{
  const std::string s = Lower(section);
  const std::string k = Lower(key);
  // Entries keep file order, so a duplicate key is stored but only its first occurrence is ever
  // returned.
  for (const Entry& e : mEntries)
    if (e.section == s && e.key == k)
      return e.value;
  return std::nullopt;
}

} // namespace iplug
