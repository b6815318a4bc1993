// Host names as hosts report them, mapped to host numbers.
#include "framework/base/HostLookup.h"

#include <gtest/gtest.h>

namespace iplug {
namespace {

TEST(HostLookup, NamesAsHostsReportThem)
{
  // The cases show that matching ignores case and allows trailing text such as a version, that a
  // bare "Bitwig" is not enough, and that empty or unlisted names give unknown.
  const std::pair<const char*, EHost> cases[] = {
      {"logic", kHostLogic},          {"Logic Pro X", kHostLogic},        {"Logic Pro", kHostLogic},
      {"Bitwig Studio", kHostBitwig}, {"BITWIG STUDIO 5.1", kHostBitwig}, {"standalone", kHostStandalone},
      {"Bitwig", kHostUnknown},       {"REAPER", kHostUnknown},           {"", kHostUnknown},
  };
  for (const auto& [name, host] : cases)
    EXPECT_EQ(LookUpHost(name), host) << name;
  // Pins the numeric values, so any renumbering of these enumerators fails here.
  EXPECT_EQ(kHostUnknown, 0);
  EXPECT_EQ(kHostLogic, 21);
  EXPECT_EQ(kHostStandalone, 24);
  EXPECT_EQ(kHostBitwig, 34);
}

} // namespace
} // namespace iplug
