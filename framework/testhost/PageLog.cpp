// Decoding of the page scripts: "KIND(arg, arg, ..., 'base64')".
#include "framework/testhost/PageLog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/base/Base64.h"
#include "platform/CLocale.h"

namespace iplug::test {
namespace {

// Argument pattern per kind: 'i' integer, 'f' %f number, 's' quoted Base64 text.
const char* PatternOf(std::string_view kind)
{
  // Kinds outside this table get nullptr, and Decode then leaves the entry's kind empty and ok
  // false.
  if (kind == "SPVFD" || kind == "SCVFD")
    return "if";
  if (kind == "SCMFD")
    return "iiis";
  if (kind == "SAMFD")
    return "iis";
  if (kind == "SMMFD")
    return "iii";
  return nullptr;
}

bool ParseInt(const std::string& text, int& out)
{
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  // Base 10 only; errno catches values outside long's range, the end check rejects trailing
  // characters, and the bounds cover a long wider than int.
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
    return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseFixed(const std::string& text, double& out)
{
  // printf's %f: optional '-', digits, '.', exactly six digits.
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  // Example: "-0.500000" passes (dot at 2, six digits after it), while "0.5", ".500000" and "1e3"
  // are rejected.
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot == i || text.size() - dot - 1 != 6)
    return false;
  // Every character but the sign and the first dot must be a digit, so a second '-' or '.' fails
  // here.
  for (std::size_t k = i; k < text.size(); ++k)
    if (k != dot && (text[k] < '0' || text[k] > '9'))
      return false;
  out = cv9::platform::ParseDoubleC(text.c_str());
  return true;
}

} // namespace

PageLog::Entry PageLog::Decode(const std::string& script)
{
  // Every early return hands back the entry with its script kept and ok false, so malformed
  // scripts still appear in the log.
  Entry e;
  e.script = script;
  const std::size_t open = script.find('(');
  if (open == std::string::npos || script.empty() || script.back() != ')')
    return e;
  const std::string kind = script.substr(0, open);
  const char* pattern = PatternOf(kind);
  if (!pattern)
    return e;
  e.kind = kind;

  // Split the arguments on ", "; the quoted text (always last) contains neither ',' nor ' '.
  const std::string args = script.substr(open + 1, script.size() - open - 2);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = args.find(", ", start);
    // The last part runs to the end; an empty argument list gives one empty part, which matches no
    // pattern.
    parts.push_back(args.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos)
      break;
    start = sep + 2;
  }
  // Example: "SPVFD(3, 0.250000)" splits into two parts, matching "if".
  if (parts.size() != std::strlen(pattern))
    return e;

  std::string base64;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string& p = parts[k];
    if (pattern[k] == 'i') {
      int v = 0;
      if (!ParseInt(p, v))
        return e;
      e.ints.push_back(v);
    } else if (pattern[k] == 'f') {
      double v = 0.0;
      if (!ParseFixed(p, v))
        return e;
      e.doubles.push_back(v);
    } else {
      if (p.size() < 2 || p.front() != '\'' || p.back() != '\'')
        return e;
      base64 = p.substr(1, p.size() - 2);
    }
  }

  if (kind == "SCMFD" || kind == "SAMFD") {
    // The size argument is the Base64 length plus one, or 0 with an empty text.
    const int size = e.ints.back();
    const int expected = base64.empty() ? 0 : static_cast<int>(base64.size()) + 1;
    if (size != expected || !Base64Decode(base64, e.payload))
      return e;
    // Parsing runs without exceptions; a payload that is not JSON leaves json null, yet ok still
    // becomes true.
    e.json = nlohmann::json::parse(e.payload.begin(), e.payload.end(), nullptr, false);
    if (e.json.is_discarded())
      e.json = nullptr;
  }
  e.ok = true;
  return e;
}

std::vector<PageLog::Entry> PageLog::OfKind(std::string_view kind) const
{
  std::vector<Entry> out;
  for (const Entry& e : mEntries)
    if (e.kind == kind)
      out.push_back(e);
  return out;
}

std::vector<PageLog::Entry> PageLog::Messages(int msgTag) const
{
  std::vector<Entry> out;
  for (const Entry& e : mEntries)
    if (e.kind == "SAMFD" && e.Tag() == msgTag)
      out.push_back(e);
  return out;
}

std::vector<std::pair<int, double>> PageLog::DecodeIndexValueRecords(const std::vector<std::uint8_t>& bytes)
{
  std::vector<std::pair<int, double>> out;
  // The loop condition drops a trailing partial record: 25 bytes give two records, and the last
  // byte is ignored.
  for (std::size_t pos = 0; pos + 12 <= bytes.size(); pos += 12) {
    std::uint32_t idx = 0;
    std::uint64_t bits = 0;
    // Bytes are assembled least significant first, so the result does not depend on the machine's
    // byte order.
    for (int b = 0; b < 4; ++b)
      idx |= static_cast<std::uint32_t>(bytes[pos + b]) << (8 * b);
    for (int b = 0; b < 8; ++b)
      bits |= static_cast<std::uint64_t>(bytes[pos + 4 + b]) << (8 * b);
    double value = 0.0;
    // memcpy turns the 64 bits into a double without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    out.emplace_back(static_cast<int>(idx), value);
  }
  return out;
}

} // namespace iplug::test
