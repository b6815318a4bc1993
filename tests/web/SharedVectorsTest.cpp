// The byte vectors the page tests use, checked against the plug-in's Base64 and byte chunks so both
// sides agree.

#include "framework/base/Base64.h"
#include "framework/base/IByteChunk.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Parsing with exceptions off returns a discarded value on a missing or malformed file, and each
// test's is_object assertion then fails.
nlohmann::json Vectors(const char* name)
{
  std::ifstream in(cv9::test::SourceDir() / "tests/vectors" / name);
  return nlohmann::json::parse(in, nullptr, false);
}

// Lowercase hex, two digits per byte with the high nibble first, so {0x0A, 0xFF} gives "0aff". The
// comparisons below need the vector files to use the same case.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Reads pairs of hex digits; a trailing odd digit is ignored.
std::vector<std::uint8_t> FromHex(const std::string& hex)
{
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(SharedVectors, Base64AgreesWithThePage)
{
  const nlohmann::json v = Vectors("base64.json");
  ASSERT_TRUE(v.is_object());
  for (const auto& c : v["valid"]) {
    const std::vector<std::uint8_t> bytes = FromHex(c["hex"].get<std::string>());
    EXPECT_EQ(iplug::Base64Encode(bytes.data(), bytes.size()), c["base64"].get<std::string>());
    std::vector<std::uint8_t> decoded;
    ASSERT_TRUE(iplug::Base64Decode(c["base64"].get<std::string>(), decoded));
    EXPECT_EQ(Hex(decoded), c["hex"].get<std::string>());
  }
  // The page's decoder refuses these too, so both sides reject the same malformed text.
  for (const auto& text : v["rejectedByStrictDecoder"]) {
    std::vector<std::uint8_t> decoded;
    EXPECT_FALSE(iplug::Base64Decode(text.get<std::string>(), decoded)) << text;
  }
}

TEST(SharedVectors, ResizeEditorPayloadIsTwoLittleEndianInts)
{
  const nlohmann::json v = Vectors("resize-editor.json");
  ASSERT_TRUE(v.is_object());
  for (const auto& c : v["cases"]) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(iplug::Base64Decode(c["base64"].get<std::string>(), bytes));
    ASSERT_EQ(bytes.size(), 8u);
    // Assembles a signed 32-bit value from four little-endian bytes. The top byte is widened to
    // unsigned before the 24-bit shift, so ff ff ff ff gives -1 without an overflowing int shift.
    const auto le32 = [&](std::size_t at) {
      return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                       static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(le32(0), c["width"].get<int>());
    EXPECT_EQ(le32(4), c["height"].get<int>());
  }
}

TEST(SharedVectors, ParamRealValueRecordsAreWhatThePlugInWrites)
{
  // The plug-in writes each record as an int32 index and a double plain value into a byte chunk.
  const nlohmann::json v = Vectors("param-real-value.json");
  ASSERT_TRUE(v.is_object());
  for (const auto& c : v["cases"]) {
    // Each record adds 4 bytes for the index and 8 for the value, so the expected hex holds 24
    // digits per record.
    iplug::IByteChunk chunk;
    for (const auto& r : c["records"]) {
      const std::int32_t index = r["index"].get<std::int32_t>();
      const double value = r["value"].get<double>();
      chunk.Put(&index);
      chunk.Put(&value);
    }
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size())),
              c["hex"].get<std::string>());
  }
}

} // namespace
