// The parameter-description JSON sent to the page.
#include "framework/params/ParamDescription.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "tests/support/GermanLocale.h"

namespace iplug {
namespace {

// Ids follow array position. Numbers are written in their shortest form ("-30.0"), unlike the
// six-decimal text of IParam::GetJSON, and an enum default is its plain value (1.0), not a
// normalized one.
TEST(ParamDescription, ExactCompactTextInIndexOrder)
{
  auto params = std::make_unique<IParam[]>(2); // the plug-in base holds them the same way
  params[0].InitGain("Master", -12.0, -30.0, 0.0);
  params[1].InitEnum("Key Mode", 1, 4, "", 0, "Patch", {"Whole", "Split-2", "Split-1", "Dual"});
  const std::string expected =
      R"({"id":"params","params":[)"
      R"({"id":0,"name":"Master","type":"float","min":-30.0,"max":0.0,"default":-12.0,"display_type":0,"rate":"control"},)"
      R"({"id":1,"name":"Key Mode","type":"enum","min":0.0,"max":3.0,"default":1.0,"display_type":0,"rate":"control"}]})";
  // The parameters are passed as a pointer and a count; the output is compact, with no spaces.
  EXPECT_EQ(MakeParamDescriptionJson({params.get(), 2}), expected);

  cv9::testing::GermanLocale german; // the JSON library formats numbers itself; make sure of it
  CV9_REQUIRE_GERMAN_LOCALE(german);
  EXPECT_EQ(MakeParamDescriptionJson({params.get(), 2}), expected);
}

// Quotes and backslashes must be escaped, and the lone 0xFF byte is not valid UTF-8. Parsing with
// exceptions off yields a discarded value on failure, which the ASSERT catches before the fields
// are indexed.
TEST(ParamDescription, NamesAreEscapedAndInvalidUtf8IsReplaced)
{
  auto params = std::make_unique<IParam[]>(2);
  params[0].InitDouble("Say \"hi\"\\", 0.0, 0.0, 1.0, 0.001);
  params[1].InitDouble("bad \xFF byte", 0.0, 0.0, 1.0, 0.001);
  const std::string text = MakeParamDescriptionJson({params.get(), 2});
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << text;
  EXPECT_EQ(parsed["params"][0]["name"], "Say \"hi\"\\");
  EXPECT_EQ(parsed["params"][1]["name"], "bad \xEF\xBF\xBD byte") << "U+FFFD stands in for the bad byte";
}

// Even with no parameters, the wrapper object and an empty array are written.
TEST(ParamDescription, EmptyList) { EXPECT_EQ(MakeParamDescriptionJson({}), R"({"id":"params","params":[]})"); }

} // namespace
} // namespace iplug
