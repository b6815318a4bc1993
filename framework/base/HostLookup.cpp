// Host name to host number, by case-insensitive substring.
#include "framework/base/HostLookup.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace iplug {
namespace {

struct HostKey {
  const char* key; // lower case
  EHost host;
};

// The first key found wins, so the order of entries matters when a name contains several keys.
constexpr HostKey kHostKeys[] = {
    {"logic", kHostLogic},
    {"bitwig studio", kHostBitwig},
    {"standalone", kHostStandalone},
};

} // namespace

EHost LookUpHost(std::string_view name)
{
  std::string lower(name);
  // The cast to unsigned char keeps negative char values out of tolower. For example, "Bitwig
  // Studio" becomes "bitwig studio" and matches its key.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const HostKey& k : kHostKeys) {
    if (lower.find(k.key) != std::string::npos)
      return k.host;
  }
  return kHostUnknown;
}

} // namespace iplug
