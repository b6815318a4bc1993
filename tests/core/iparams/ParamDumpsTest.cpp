// The schema, curves and knob-layout dumps: exact bytes where the page's build depends on them.
#include "DeclaredParams.h"

#include "core/iparams/ParamDumps.h"
#include "tests/support/GermanLocale.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

using cv9::test::DeclaredParam;

// Wraps DeclaredParam as a plain function of the index, which is the lookup the dump builders
// take.
const iplug::IParam& Param(int index) { return DeclaredParam(index); }

// Splits on newlines. getline yields no empty piece after the final '\n', so a trailing newline
// does not add a line to the count.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(SchemaDump, FrameAndFirstLine)
{
  const std::string text = cv9::MakeSchemaDump(Param);
  const auto lines = Lines(text);
  // 380 lines: the opening "[", one line per parameter for all 378, and the closing "]".
  ASSERT_EQ(lines.size(), 380u);
  EXPECT_EQ(lines.front(), "[");
  // Min, max and default are printed with six decimals. default_normalized is printed with 17
  // significant digits: (-12 - -30) / 30 = 0.6 shows as 0.59999999999999998.
  EXPECT_EQ(lines[1], "  {\"id\":0, \"name\":\"Master\", \"type\":\"float\", \"min\":-30.000000, \"max\":0.000000, "
                      "\"default\":-12.000000, \"display_type\":0, \"rate\":\"control\", "
                      "\"default_normalized\":0.59999999999999998},");
  // Only the last parameter line has no trailing comma, which keeps the array valid JSON.
  EXPECT_EQ(lines[378].back(), '}') << "the last parameter has no comma";
  EXPECT_EQ(lines.back(), "]");
  EXPECT_EQ(text.back(), '\n');

  // Parsing the whole text checks that the hand-built framing is valid JSON, not just the lines
  // compared above.
  const nlohmann::json schema = nlohmann::json::parse(text);
  ASSERT_EQ(schema.size(), 378u);
  // These are the parameters that DisplayTypes in the shapes tests expects to be log; display_type
  // 6 below is for the six ENV1 and ENV2 times of the upper tone block.
  for (int i : {15, 28, 29, 50})
    EXPECT_EQ(schema[i]["display_type"], 1) << i;
  for (int i : {38, 39, 41, 44, 45, 47})
    EXPECT_EQ(schema[i]["display_type"], 6) << i;
  EXPECT_EQ(schema[3]["type"], "enum");
  EXPECT_EQ(schema[208]["name"], "CC Map: Upper VCO Key Follow Sel");
  // The same normalized default as the VCF Cutoff case in DefaultsAsNormalizedValues, with the
  // same tolerance.
  EXPECT_NEAR(schema[29]["default_normalized"].get<double>(), 0.7215047647, 5e-11);
}

TEST(CurvesDump, FrameNumbersAndValues)
{
  const std::string text = cv9::MakeCurvesDump(Param);
  const auto lines = Lines(text);
  // Four header lines ("{", samples_per_param, norm_values, "params": [), one line per parameter,
  // then "  ]" and "}".
  ASSERT_EQ(lines.size(), 4u + 378u + 2u);
  EXPECT_EQ(lines[0], "{");
  EXPECT_EQ(lines[1], "  \"samples_per_param\": 21,");
  // 21 samples at k / 20 for k = 0..20, printed with %.17g, so 0.05 shows as 0.050000000000000003
  // while 0.25, 0.5 and 1 print exactly.
  EXPECT_EQ(lines[2], "  \"norm_values\": [0, 0.050000000000000003, 0.10000000000000001, 0.14999999999999999, "
                      "0.20000000000000001, 0.25, 0.29999999999999999, 0.34999999999999998, 0.40000000000000002, "
                      "0.45000000000000001, 0.5, 0.55000000000000004, 0.59999999999999998, 0.65000000000000002, "
                      "0.69999999999999996, 0.75, 0.80000000000000004, 0.84999999999999998, 0.90000000000000002, "
                      "0.94999999999999996, 1],");
  EXPECT_EQ(lines[3], "  \"params\": [");
  // Master is linear over -30..0, so each step of 0.05 adds 1.5 dB: -30, -28.5 and so on up to 0.
  EXPECT_EQ(lines[4], "    {\"id\": 0, \"name\": \"Master\", \"min\": -30, \"max\": 0, \"default\": -12, \"real\": "
                      "[-30, -28.5, -27, -25.5, -24, -22.5, -21, -19.5, -18, -16.5, -15, -13.5, -12, -10.5, -9, "
                      "-7.5, -6, -4.5, -3, -1.5, 0]},");
  // Compares only a 47-character prefix of the last parameter line, up to the middle of its name.
  EXPECT_EQ(lines[381].substr(0, 47), "    {\"id\": 377, \"name\": \"CC Map: Lower LFO2 Syn");
  EXPECT_EQ(lines[381].back(), '}') << "the last parameter has no comma";
  EXPECT_EQ(lines[382], "  ]");
  EXPECT_EQ(lines[383], "}");
  EXPECT_EQ(text.back(), '\n');

  // Numbers as "%.17g": the cutoff is computed on log2 and shows its rounding; ENV Attack's max too.
  const std::string vcf = lines[4 + 29];
  // The third VCF sample shows the log2 rounding as 20.000000000000004 instead of 20.
  EXPECT_NE(vcf.find("\"real\": [5, 7.9370052598409959, 12.599210498948732, 20.000000000000004, "), std::string::npos)
      << vcf;
  EXPECT_NE(vcf.find(", 548.74999999999977, "), std::string::npos) << vcf;
  EXPECT_NE(vcf.find(", 29999.999999999985]}"), std::string::npos) << vcf;
  EXPECT_NE(lines[4 + 38].find("\"max\": 20352.099999999999, "), std::string::npos) << lines[4 + 38];
  // The CC Map entries are linear over -1..127: -1 + 128 * 0.05 = 5.4, printed as
  // 5.4000000000000004.
  EXPECT_NE(lines[4 + 189].find("\"real\": [-1, 5.4000000000000004, "), std::string::npos) << lines[4 + 189];

  const nlohmann::json curves = nlohmann::json::parse(text);
  const auto& params = curves["params"];
  ASSERT_EQ(params.size(), 378u);
  // Pulse Width falls as the normalized value rises, from 50 at 0 to 0 at 1.
  EXPECT_EQ(params[55]["real"].front(), 50.0);
  EXPECT_EQ(params[55]["real"].back(), 0.0);
  for (int k = 0; k <= 20; ++k) {
    // Key Mode's four values over the 21 samples: k 0–3 give 0, 4–9 give 1, 10–16 give 2 and 17–20
    // give 3; for example, k = 10 (n = 0.5) gives 2.
    const int expected = k <= 3 ? 0 : k <= 9 ? 1 : k <= 16 ? 2 : 3;
    EXPECT_EQ(params[3]["real"][k], expected) << "Key Mode at k = " << k;
  }
}

TEST(FxLayoutDump, SortedKeysAndVisibleWhenOnlyOnTheDelayTimes)
{
  const std::string text = cv9::MakeFxLayoutDump();
  // The keys are written in sorted order, so "knobs" comes before "type", with two-space
  // indentation. Type 0 has an empty knob list.
  EXPECT_TRUE(text.starts_with("{\n  \"layouts\": [\n    {\n      \"knobs\": [],\n      \"type\": 0\n    },\n"
                               "    {\n      \"knobs\": [\n        {\n          \"offset\": 0\n        },\n"))
      << text.substr(0, 200);
  // The last layout is type 12, and numTypes is 13, one per layout.
  EXPECT_TRUE(text.ends_with("      \"type\": 12\n    }\n  ],\n  \"numTypes\": 13\n}\n"))
      << text.substr(text.size() - 100);
  // In the Delay, the knob at offset 1 shows only while the two-valued enum at paramOffset 0 is at
  // index 0.
  EXPECT_NE(text.find("        {\n          \"offset\": 0\n        },\n"
                      "        {\n          \"offset\": 1,\n          \"visibleWhen\": {\n"
                      "            \"enumCount\": 2,\n            \"enumIdx\": 0,\n            \"paramOffset\": 0\n"
                      "          }\n        },\n"),
            std::string::npos)
      << "the Delay's synced Time, keys sorted";

  const nlohmann::json layout = nlohmann::json::parse(text);
  ASSERT_EQ(layout["layouts"].size(), 13u);
  int visibleWhen = 0;
  for (const auto& row : layout["layouts"]) {
    for (const auto& knob : row["knobs"])
      visibleWhen += knob.contains("visibleWhen");
  }
  // Only two knobs in all 13 layouts carry a visibleWhen, and both are the Delay's time knobs at
  // positions 1 and 2.
  EXPECT_EQ(visibleWhen, 2);
  const auto& delay = layout["layouts"][4];
  EXPECT_EQ(delay["type"], 4);
  EXPECT_EQ(delay["knobs"][1]["visibleWhen"], nlohmann::json({{"enumCount", 2}, {"enumIdx", 0}, {"paramOffset", 0}}));
  EXPECT_EQ(delay["knobs"][2]["visibleWhen"], nlohmann::json({{"enumCount", 2}, {"enumIdx", 1}, {"paramOffset", 0}}));
  // Layout 8 starts at offset 5, not 0, so the offsets are not assumed to begin at zero.
  EXPECT_EQ(layout["layouts"][8]["knobs"][0]["offset"], 5);
}

TEST(ParamDumps, GermanLocaleChangesNoByte)
{
  // The reference dumps are made before the locale switch, in the locale the test starts in.
  const std::string schema = cv9::MakeSchemaDump(Param);
  const std::string curves = cv9::MakeCurvesDump(Param);
  const std::string layout = cv9::MakeFxLayoutDump();

  cv9::testing::GermanLocale german;
  CV9_REQUIRE_GERMAN_LOCALE(german);
  const std::string germanSchema = cv9::MakeSchemaDump(Param);
  const std::string germanCurves = cv9::MakeCurvesDump(Param);
  const std::string germanLayout = cv9::MakeFxLayoutDump();

  // A locale that uses a decimal comma must not change any number or separator in the three dumps.
  EXPECT_EQ(germanSchema, schema);
  EXPECT_EQ(germanCurves, curves);
  EXPECT_EQ(germanLayout, layout);
}

} // namespace
