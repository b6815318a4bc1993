// The document-free JSON readers against the JSON library's documents: the same texts accepted and
// refused (nesting bound included), a compact text equal to the document's for keys in order, and
// the two levels a visitor hears, with a later member replacing an earlier one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "io/BoundedJson.h"
#include "io/DocumentFreeJson.h"

namespace cv9 {
namespace {

TEST(DocumentFreeJson, CompactTextIsTheDocumentsAndRefusalsMatch)
{
  // The accepted texts exercise number forms the dump must reproduce (exponent, 2^64-1, -0.0),
  // escapes including a surrogate pair and a control character, and non-object tops. The refused
  // ones cover a trailing comma, trailing text, a comment, invalid UTF-8 and 65 levels against the
  // allowed 64.
  const std::vector<std::string> texts = {
      "{}",
      " { \"a\" : [1, -2, 3.5, 1e-05, 0.1, 1.0, 18446744073709551615, -0.0], \"b\" : {\"c\": null} } ",
      "{\"s\":\"tab\\t quote\\\" slash\\\\ \\u00e9 \\ud83c\\udfb9 \\u0001\",\"t\":true,\"u\":false}",
      "[{\"x\":[[]]},2]",
      "\"text\"",
      "12",
      "{\"a\":1,}",
      "{\"a\":1} x",
      "{\"a\":1 /* no */}",
      "{\"bad\":\"\xff\"}",
      std::string(64, '[') + std::string(64, ']'),
      std::string(65, '[') + std::string(65, ']'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    nlohmann::json doc;
    // The document reader is the reference: CompactJsonText must accept exactly the texts it
    // accepts.
    const bool parsed = ParseJsonBounded(text, doc);
    std::string compact = "untouched";
    bool isObject = false;
    // ASSERT rather than EXPECT, since after a mismatch the comparisons below would run against a
    // document that was never parsed.
    ASSERT_EQ(CompactJsonText(text, compact, isObject), parsed);
    if (!parsed) {
      EXPECT_EQ(compact, "untouched");
      continue;
    }
    // nlohmann::json keeps object members in a std::map by default, so dump() writes keys sorted.
    // Equality therefore holds because every accepted text here already lists its keys in order
    // (a, b; s, t, u).
    EXPECT_EQ(compact, doc.dump());
    EXPECT_EQ(isObject, doc.is_object());
  }
}

// Turns each callback into one line of text so that the whole sequence, order included, can be
// compared with a list.
struct Recorder final : FlatJsonVisitor {
  void Member(std::string_view key) override { heard.push_back("member " + std::string(key)); }
  void TopValue(std::string_view key, const FlatJsonValue& v) override
  {
    heard.push_back(std::string(key) + "=" + Describe(v));
  }
  void InnerValue(std::string_view outer, std::string_view key, const FlatJsonValue& v) override
  {
    heard.push_back(std::string(outer) + "." + std::string(key) + "=" + Describe(v));
  }
  // Integers beyond int64 print as "big". Floats go through std::to_string, so 0.5 becomes "float
  // 0.500000".
  static std::string Describe(const FlatJsonValue& v)
  {
    switch (v.kind) {
    case FlatJsonValue::kNull:
      return "null";
    case FlatJsonValue::kBool:
      return v.boolean ? "true" : "false";
    case FlatJsonValue::kInteger:
      return v.fitsInt64 ? "int " + std::to_string(v.integer) : "big";
    case FlatJsonValue::kFloat:
      return "float " + std::to_string(v.number);
    case FlatJsonValue::kString:
      return "\"" + std::string(v.text) + "\"";
    default:
      return "container";
    }
  }
  std::vector<std::string> heard;
};

TEST(DocumentFreeJson, AVisitorHearsTheTopTwoLevels)
{
  Recorder r;
  // 18446744073709551615 is 2^64-1, above the int64 maximum, so the second "p" is heard as "big".
  // Both members named p are reported in turn, the later one last. Nothing inside p.b, such as
  // "deep", is reported beyond "p.b=container".
  ASSERT_TRUE(ReadFlatJson(R"({"p":{"a":1,"b":[2,{"deep":3}],"c":0.5},"q":"x","p":18446744073709551615})", r));
  const std::vector<std::string> expected = {
      "member p", "p=container", "p.a=int 1", "p.b=container", "p.c=float 0.500000",
      "member q", "q=\"x\"",     "member p",  "p=big",
  };
  EXPECT_EQ(r.heard, expected);
  Recorder array;
  // The top level must be an object; an array is refused.
  EXPECT_FALSE(ReadFlatJson("[1]", array)) << "only an object";
  Recorder deep;
  // The object plus 64 arrays makes 65 levels, one above the bound, so the whole text is refused.
  EXPECT_FALSE(ReadFlatJson("{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}", deep));
}

} // namespace
} // namespace cv9
