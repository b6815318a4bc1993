// C-locale formatting and parsing, whatever the process locale.
#include "platform/CLocale.h"
#include "tests/support/GermanLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cv9::testing::GermanLocale;

TEST(CLocale, FormatsAndParsesWithAPointUnderAGermanLocale)
{
  GermanLocale german;
  // The process locale is switched for the scope of `german`.
  CV9_REQUIRE_GERMAN_LOCALE(german);
  char check[32];
  std::snprintf(check, sizeof check, "%f", 0.5);
  // This confirms that the German locale really uses a comma, otherwise the checks below would
  // prove nothing.
  ASSERT_STREQ(check, "0,500000") << "the German locale should be in force for the plain printf";

  EXPECT_EQ(cv9::platform::FormatC("%f", 0.5), "0.500000");
  char buf[32];
  cv9::platform::FormatCInto(buf, sizeof buf, "SPVFD(%i, %f)", 3, 0.25);
  EXPECT_STREQ(buf, "SPVFD(3, 0.250000)");
  const char* end = nullptr;
  EXPECT_DOUBLE_EQ(cv9::platform::ParseDoubleC("1.25x", &end), 1.25);
  // `end` is left on the first character not parsed.
  EXPECT_STREQ(end, "x");
}

TEST(CLocale, LongOutputIsNotCut)
{
  const std::string big(1000, 'a');
  // 1000 characters plus "|7" check that FormatC returns the whole text, not a prefix of it.
  EXPECT_EQ(cv9::platform::FormatC("%s|%d", big.c_str(), 7), big + "|7");
}

} // namespace
