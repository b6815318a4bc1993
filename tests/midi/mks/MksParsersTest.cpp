// MKS-80 parsers: the shared table of messages with their error texts, "not mine" cases and
// decoded changes, plus the change limit and the rules of applyParamByte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "midi/mks/MksParsers.h"
#include "tests/midi/mks/MksVectors.h"

namespace cv9::mks {
namespace {

using test::fromHex;
using test::mksVectors;

std::string errorText(const char* error) { return error == nullptr ? "<none>" : error; }

std::string expectedError(const nlohmann::json& c)
{
  return c.at("error").is_null() ? "<none>" : c.at("error").get<std::string>();
}

// The changes key is optional; when present the count must match and each entry is [index, value],
// compared within 1e-9.
void expectChanges(const ParamChangeList& list, const nlohmann::json& c)
{
  if (!c.contains("changes"))
    return;
  const auto& changes = c.at("changes");
  ASSERT_EQ(list.count, static_cast<int>(changes.size()));
  for (int i = 0; i < list.count; ++i) {
    EXPECT_EQ(list.changes[i].paramIndex, changes[i][0].get<int>()) << "change " << i;
    EXPECT_NEAR(list.changes[i].normalizedValue, changes[i][1].get<double>(), 1e-9) << "change " << i;
  }
}

TEST(MksParsers, SharedVectorTable)
{
  const auto& cases = mksVectors().at("parsers");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    // An exact-size heap copy, so that a read past the end shows under AddressSanitizer.
    const std::vector<std::uint8_t> bytes = fromHex(c.at("hex"));
    const std::string parser = c.at("parser");
    // Any parser name other than ipr or apr is sent to parseHandshake.
    if (parser == "ipr" || parser == "apr") {
      const ParamChangeList list =
          parser == "ipr" ? parseIpr(bytes.data(), bytes.size()) : parseApr(bytes.data(), bytes.size());
      EXPECT_EQ(list.ok, c.at("ok").get<bool>());
      EXPECT_EQ(errorText(list.error), expectedError(c));
      expectChanges(list, c);
    } else {
      const HandshakeFrame frame = parseHandshake(bytes.data(), bytes.size());
      EXPECT_EQ(frame.ok, c.at("ok").get<bool>());
      EXPECT_EQ(errorText(frame.error), expectedError(c));
      if (c.contains("opcode")) {
        EXPECT_EQ(frame.opcode, c.at("opcode").get<int>());
      }
      if (frame.ok) {
        EXPECT_EQ(frame.unit, c.at("unit").get<int>());
        EXPECT_EQ(frame.formatType, c.at("formatType").get<int>());
        EXPECT_EQ(frame.checksum, c.at("checksum").get<int>());
        // A DAT frame's data must be the kDatDataSize bytes that follow the five header bytes of
        // the message.
        if (frame.opcode == static_cast<std::uint8_t>(Opcode::Dat)) {
          EXPECT_EQ(0, std::memcmp(frame.data, bytes.data() + 5, kDatDataSize));
        }
      }
    }
  }
}

// The three parsers split the messages between them: no message is claimed by two of them.
TEST(MksParsers, AtMostOneParserClaimsAMessage)
{
  for (const auto& c : mksVectors().at("parsers")) {
    const std::vector<std::uint8_t> bytes = fromHex(c.at("hex"));
    const ParamChangeList ipr = parseIpr(bytes.data(), bytes.size());
    const ParamChangeList apr = parseApr(bytes.data(), bytes.size());
    const HandshakeFrame hs = parseHandshake(bytes.data(), bytes.size());
    // A parser that is neither ok nor carrying an error has left the message alone; either one
    // counts as a claim.
    const int claims = (ipr.ok || ipr.error) + (apr.ok || apr.error) + (hs.ok || hs.error);
    EXPECT_LE(claims, 1) << c.at("name");
  }
}

TEST(MksParsers, IprKeepsTheFirst64ChangesAndIsOk)
{
  std::vector<std::uint8_t> bytes = {0xF0, 0x41, 0x36, 0x00, 0x20, 0x20, 0x01};
  // 70 changes, six more than are kept; the 64th kept change has value byte 63, decoded as 0.63,
  // so the list is cut off rather than failed.
  for (int i = 0; i < 70; ++i) {
    bytes.push_back(24); // VCF cutoff, value i %
    bytes.push_back(static_cast<std::uint8_t>(i));
  }
  bytes.push_back(0xF7);
  const ParamChangeList list = parseIpr(bytes.data(), bytes.size());
  EXPECT_TRUE(list.ok);
  EXPECT_EQ(list.error, nullptr);
  ASSERT_EQ(list.count, 64);
  EXPECT_NEAR(list.changes[63].normalizedValue, 0.63, 1e-12);
}

TEST(MksParsers, NullOrEmptyInputIsNotMine)
{
  const std::uint8_t one[1] = {0xF0};
  const struct {
    const std::uint8_t* bytes;
    std::size_t length;
  } inputs[] = {{nullptr, 0}, {nullptr, 300}, {one, 1}};
  for (const auto& in : inputs) {
    const ParamChangeList ipr = parseIpr(in.bytes, in.length);
    const ParamChangeList apr = parseApr(in.bytes, in.length);
    const HandshakeFrame hs = parseHandshake(in.bytes, in.length);
    EXPECT_FALSE(ipr.ok || ipr.error || apr.ok || apr.error || hs.ok || hs.error) << in.length;
  }
}

// Each row gives level, group, number and allow40 with value byte 50 and expects the return value
// and the single index appended, if any. An accepted level with a skipped number returns true and
// adds nothing, while a level or group not taken returns false: level 0x40 only with allow40,
// groups only 1 and 2. Tone number 24 lands at 29 for group 1 and at 78 for group 2.
TEST(MksParsers, ApplyParamByteRules)
{
  const struct {
    const char* name;
    int level, group, number;
    bool allow40;
    bool result;
    int index; // -1: nothing appended
  } cases[] = {
      {"tone upper", 0x20, 1, 24, false, true, 29},
      {"tone lower", 0x20, 2, 24, false, true, 78},
      {"tone number 48 skipped", 0x20, 1, 48, false, true, -1},
      {"tone negative number skipped", 0x20, 1, -1, false, true, -1},
      {"patch lower per-tone row", 0x30, 2, 14, false, true, 179},
      {"patch lower shared row", 0x30, 2, 1, false, true, 4},
      {"patch row 3 skipped", 0x30, 1, 3, false, true, -1},
      {"patch number 15 skipped", 0x30, 1, 15, false, true, -1},
      {"level 0x40 allowed", 0x40, 2, 2, true, true, 0},
      {"level 0x40 number 5 skipped", 0x40, 1, 5, true, true, -1},
      {"level 0x40 not allowed", 0x40, 1, 2, false, false, -1},
      {"level 0x50", 0x50, 1, 0, true, false, -1},
      {"group 0", 0x20, 0, 0, true, false, -1},
      {"group 3", 0x30, 3, 0, true, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParamChangeList list;
    EXPECT_EQ(applyParamByte(list, c.level, c.group, c.number, 50, c.allow40), c.result);
    if (c.index < 0) {
      EXPECT_EQ(list.count, 0);
    } else {
      ASSERT_EQ(list.count, 1);
      EXPECT_EQ(list.changes[0].paramIndex, c.index);
    }
  }

  // A list already at kMaxChanges still returns true but gains nothing, the same drop past the
  // limit as the 70-change IPR above.
  ParamChangeList full;
  full.count = kMaxChanges;
  EXPECT_TRUE(applyParamByte(full, 0x20, 1, 0, 50, false));
  EXPECT_EQ(full.count, kMaxChanges);
}

} // namespace
} // namespace cv9::mks
