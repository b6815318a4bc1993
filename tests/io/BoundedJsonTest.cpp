// The bounded JSON reader: what parses, what is refused, and that a refusal changes nothing.
#include "io/BoundedJson.h"
#include "io/WholeFile.h"
#include "tests/platform/SandboxFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Builds depth opening brackets, the inner text, then depth closing brackets: Nested(2) is
// "[[0]]", two levels deep, and an object passed as the inner text adds one more level.
std::string Nested(int depth, const std::string& inner = "0")
{
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// One table row: a label printed on failure, the input text, and whether the reader is expected to
// accept it.
struct Case {
  const char* what;
  std::string text;
  bool parses;
};

} // namespace

TEST(BoundedJson, ParsesOrRefusesAsTheRulesSay)
{
  // The bound is 64 levels. Nested(63) around an object gives 64 levels and parses, while
  // Nested(64) around one gives 65 and is refused. The 200000 row expects a plain refusal, not a
  // stack overflow.
  const Case cases[] = {
      {"64 levels", Nested(64), true},
      {"65 levels", Nested(65), false},
      {"objects count like arrays", Nested(63, "{\"a\":1}"), true},
      {"65 with an object inside", Nested(64, "{\"a\":1}"), false},
      {"brackets inside a string do not count", "[\"" + std::string(500, '[') + "\"]", true},
      {"an escaped quote does not end the string", "[\"\\\"" + std::string(100, '{') + "\"]", true},
      {"white space around", " \n{\"a\": [1, 2]}\t\n", true},
      {"trailing text", "{\"a\":1} x", false},
      {"two values", "{} {}", false},
      {"a comment", "{\"a\":1 /* no */}", false},
      {"empty", "", false},
      {"unterminated", "{\"a\":", false},
      {"invalid UTF-8 in a string", "[\"\xff\"]", false},
      {"200000 levels, refused without recursion", Nested(200000), false},
  };
  for (const Case& c : cases) {
    // The value is seeded with a string so that a refusal which wrote anything, even null, shows
    // in the check below.
    nlohmann::json value = "untouched";
    EXPECT_EQ(cv9::ParseJsonBounded(c.text, value), c.parses) << c.what;
    if (!c.parses) {
      EXPECT_EQ(value, "untouched") << c.what << ": a refused text changes nothing";
    }
  }
}

TEST(BoundedJson, TheLastOfTwoEqualMemberNamesCounts)
{
  nlohmann::json value;
  // ASSERT stops the test on failure, so value["a"] is never read on an unparsed value, where
  // operator[] would insert a null.
  ASSERT_TRUE(cv9::ParseJsonBounded(R"({"a": 1, "a": 2})", value));
  EXPECT_EQ(value["a"], 2);
}

TEST(BoundedJson, ReadJsonFileRefusesADeepFileAsUnparsable)
{
  cv9::testing::SandboxFolder sandbox;
  const auto path = sandbox.Path() / "deep.json";
  // The temporary stream is flushed and closed at the end of this statement, before ReadJsonFile
  // opens the file.
  std::ofstream(path) << Nested(100000);
  nlohmann::json value = 1;
  std::string error;
  EXPECT_FALSE(cv9::ReadJsonFile(path, value, error));
  // rfind from position 0 tests for a prefix: it returns 0 only when error starts with this text,
  // which the path then follows.
  EXPECT_EQ(error.rfind("Failed to parse JSON: ", 0), 0u) << error;
  EXPECT_EQ(value, 1);
}
