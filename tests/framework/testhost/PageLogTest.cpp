// The fake page reads every script kind back into its kind, numbers and payload, and refuses
// scripts that do not have their kind's exact form.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testhost/PageLog.h"

namespace iplug::test {
namespace {

TEST(PageLog, DecodesEveryKind)
{
  struct Case {
    const char* script;
    const char* kind;
    std::vector<int> ints;
    std::vector<double> doubles;
    std::string payload;
  };
  const Case cases[] = {
      {"SPVFD(377, 0.500000)", "SPVFD", {377}, {0.5}, ""},
      {"SPVFD(0, 1.000000)", "SPVFD", {0}, {1.0}, ""},
      {"SCVFD(0, -60.000000)", "SCVFD", {0}, {-60.0}, ""},
      {"SCMFD(4, 9, 9, '3q2+7w==')", "SCMFD", {4, 9, 9}, {}, "\xDE\xAD\xBE\xEF"},
      {"SAMFD(211, 9, 'c3ludGg=')", "SAMFD", {211, 9}, {}, "synth"},
      {"SAMFD(-1, 0, '')", "SAMFD", {-1, 0}, {}, ""},
      {"SMMFD(144, 60, 127)", "SMMFD", {144, 60, 127}, {}, ""},
  };
  for (const Case& c : cases) {
    const PageLog::Entry e = PageLog::Decode(c.script);
    EXPECT_TRUE(e.ok) << c.script;
    EXPECT_EQ(e.kind, c.kind) << c.script;
    EXPECT_EQ(e.ints, c.ints) << c.script;
    EXPECT_EQ(e.doubles, c.doubles) << c.script;
    EXPECT_EQ(e.PayloadText(), c.payload) << c.script;
  }
}

TEST(PageLog, RefusesMalformedScripts)
{
  const char* bad[] = {
      "SPVFD(1, 0.5)",             // not six decimals
      "SPVFD(1,0.500000)",         // separator
      "SPVFD(1, nan)",             // not a number
      "SPVFD(1, 0,500000)",        // a locale's decimal comma
      "SPVFD(1)",                  // too few arguments
      "SAMFD(211, 8, 'c3ludGg=')", // size argument is Base64 length + 1
      "SAMFD(211, 1, '')",         // no data means size 0
      "SAMFD(211, 9, 'c3ludGg')",  // Base64 without its padding
      "SAMFD(211, 9, c3ludGg=)",   // unquoted
      "SMMFD(144, 60)",            // too few arguments
      "XYZ(1, 2)",                 // unknown kind
      "SPVFD(1, 0.500000",         // unterminated
  };
  for (const char* script : bad)
    EXPECT_FALSE(PageLog::Decode(script).ok) << script;
}

TEST(PageLog, JsonPayloadsAndFilters)
{
  PageLog log;
  log.Add("SAMFD(203, 45, 'eyJvcGVyYXRpb24iOiJ4Iiwic3RhdHVzIjoib2sifQ==')");
  log.Add("SPVFD(2, 0.250000)");
  log.Add("SAMFD(204, 9, 'bm90IGpz')");
  ASSERT_EQ(log.Messages(203).size(), 1u);
  ASSERT_TRUE(log.Messages(203)[0].ok);
  EXPECT_EQ(log.Messages(203)[0].json["status"], "ok");
  EXPECT_TRUE(log.Messages(204)[0].json.is_null()) << "a payload that is not JSON";
  EXPECT_EQ(log.OfKind("SPVFD").size(), 1u);
  EXPECT_TRUE(log.Messages(205).empty());
}

TEST(PageLog, IndexValueRecords)
{
  // {index 7, 0.5} and {index 300, -6.0}, little-endian, plus 3 stray bytes.
  std::vector<std::uint8_t> bytes = {7, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0xE0, 0x3F, 0x2C, 0x01,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0xC0, 1,    2,    3};
  const auto records = PageLog::DecodeIndexValueRecords(bytes);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], std::make_pair(7, 0.5));
  EXPECT_EQ(records[1], std::make_pair(300, -6.0));
}

} // namespace
} // namespace iplug::test
