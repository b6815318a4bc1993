// Base64: the RFC 4648 vectors, every byte value, and the strict refusal of anything non-canonical.
#include "framework/base/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace iplug {
namespace {

// Copies a string's characters into a byte vector, so that decoded output can be compared with the
// plain text.
std::vector<std::uint8_t> V(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Base64, Rfc4648VectorsBothWays)
{
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    const std::string p = plain;
    EXPECT_EQ(Base64Encode(p.data(), p.size()), encoded);
    // The output starts non-empty, so each check also shows that a successful decode replaces the
    // vector's content rather than appending to it.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_TRUE(Base64Decode(encoded, out)) << encoded;
    EXPECT_EQ(out, V(p)) << encoded;
  }
}

TEST(Base64, EveryByteValueRoundTrips)
{
  std::vector<std::uint8_t> all(256);
  // Fills the bytes with 255 down to 0, so every byte value is encoded at least once.
  for (int i = 0; i < 256; ++i)
    all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
  // 254 bytes leave 2 over a multiple of 3 (one '='), 255 leave none (no padding), and 256 leave 1
  // (two '=').
  for (std::size_t n : {254u, 255u, 256u}) // the three padding cases
  {
    const std::string text = Base64Encode(all.data(), n);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Base64Decode(text, out));
    EXPECT_EQ(out, std::vector<std::uint8_t>(all.begin(), all.begin() + static_cast<long>(n)));
  }
}

TEST(Base64, NonCanonicalInputIsRefused)
{
  const std::pair<const char*, const char*> invalid[] = {
      {"Zg", "padding missing"},
      {"Zg=", "padding short"},
      {"Zm9vY", "length not a multiple of 4"},
      {"Zg===", "too much padding"},
      {"Z===", "three padding characters"},
      {"====", "padding only"},
      {"Zm=v", "padding inside a group"},
      {"Zg==Zm9v", "padding before the end"},
      {"Zh==", "unused bits set (one byte)"},
      {"Zm9=", "unused bits set (two bytes)"},
      {"Zm9v\n", "line break"},
      {" Zm9v", "leading blank"},
      {"Zm 9v", "inner blank"},
      {"-_8=", "URL-safe alphabet"},
      {"Zm9\xC3\xA9", "non-ASCII"},
  };
  for (const auto& [text, why] : invalid) {
    // The one-byte start value shows that a refused decode leaves the output empty.
    std::vector<std::uint8_t> out{9};
    EXPECT_FALSE(Base64Decode(text, out)) << why;
    EXPECT_TRUE(out.empty()) << why;
  }
  std::vector<std::uint8_t> out;
  // The explicit length of 4 keeps the NUL inside the view.
  EXPECT_FALSE(Base64Decode(std::string_view("Zm\0v", 4), out)) << "embedded NUL";
}

TEST(Base64, FuzzedTextIsEitherRefusedOrCanonical)
{
  // Strictness means one text per byte string: whatever decodes must encode back to itself.
  const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/==== \n-_\xFF";
  // The fixed seed makes each run try the same 5000 texts.
  std::mt19937 rng(4648);
  int accepted = 0;
  for (int iter = 0; iter < 5000; ++iter) {
    std::string text;
    // Lengths run from 0 to 12, so some texts are multiples of 4 and many are not.
    const int len = static_cast<int>(rng() % 13);
    for (int i = 0; i < len; ++i)
      text += kChars[rng() % (sizeof kChars - 1)];
    std::vector<std::uint8_t> out;
    if (!Base64Decode(text, out)) {
      ASSERT_TRUE(out.empty()) << text;
      continue;
    }
    ++accepted;
    ASSERT_EQ(Base64Encode(out.data(), out.size()), text);
  }
  // More than 100 accepted texts show that the round-trip check ran on real input and not only on
  // refusals.
  EXPECT_GT(accepted, 100);
}

} // namespace
} // namespace iplug
