// MKS-80 builders: byte-exact messages from the shared vectors, the cases that must give 0, and
// agreement between the builders' and the parsers' view of every parameter index.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "midi/mks/MksBuilders.h"
#include "midi/mks/MksParsers.h"
#include "tests/midi/mks/MksVectors.h"

namespace cv9::mks {
namespace {

using test::fromHex;
using test::mksVectors;
using test::toHex;

// Answers from a fixed table and remembers every index it was asked for.
struct FakeValues {
  // values answers the getter; asked records every index requested; unknown records those without
  // a value, which must stay empty.
  std::map<int, double> values;
  std::set<int> asked;
  std::set<int> unknown;
};

// The builders pass the context back as const void*; the FakeValues behind it is cast back so the
// getter can record what it was asked.
double fakeGetter(int paramIndex, const void* context)
{
  auto* fake = const_cast<FakeValues*>(static_cast<const FakeValues*>(context));
  fake->asked.insert(paramIndex);
  const auto it = fake->values.find(paramIndex);
  if (it == fake->values.end()) {
    fake->unknown.insert(paramIndex);
    // An index without a value answers 0.0 and is noted, so the test can tell a builder read
    // something the vector did not list.
    return 0.0;
  }
  return it->second;
}

// The same value for every index, ignoring the context, so callers may pass nullptr.
double halfGetter(int, const void*) { return 0.5; }

// Runs the builder named by the case's "build" field with the case's own arguments; at() throws
// when a field the builder needs is missing.
std::size_t runBuilder(const nlohmann::json& c, const FakeValues& fake, std::uint8_t* out, std::size_t capacity)
{
  const std::string kind = c.at("build");
  const int unit = c.at("unit");
  if (kind == "ipr")
    return buildIpr(c.at("paramIndex"), unit, fakeGetter, &fake, out, capacity);
  if (kind == "aprPatch")
    return buildAprPatch(c.at("group"), unit, fakeGetter, &fake, out, capacity);
  if (kind == "aprTone")
    return buildAprTone(c.at("group"), unit, fakeGetter, &fake, out, capacity);
  if (kind == "pgr")
    return buildPgr(unit, c.at("program"), out, capacity);
  if (kind == "rqf")
    return buildRqf(unit, out, capacity);
  if (kind == "wsf")
    return buildWsf(unit, out, capacity);
  if (kind == "eof")
    return buildEof(unit, out, capacity);
  // An unknown builder name fails the test and writes nothing.
  ADD_FAILURE() << "unknown builder " << kind;
  return 0;
}

TEST(MksBuilders, WriteTheSharedVectorsByteForByte)
{
  // The shared vectors' "builders" list; an empty list would pass every check vacuously, hence the
  // assert.
  const auto& cases = mksVectors().at("builders");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    FakeValues fake;
    // JSON keys are strings, so each parameter index is parsed back with stoi.
    if (c.contains("values")) {
      for (const auto& [key, value] : c.at("values").items())
        fake.values[std::stoi(key)] = value;
    }
    const std::vector<std::uint8_t> expected = fromHex(c.at("hex"));
    std::uint8_t out[128];
    const std::size_t n = runBuilder(c, fake, out, sizeof out);
    EXPECT_EQ(toHex(out, n), toHex(expected.data(), expected.size()));
    // Together with the count check below, this holds the builder to exactly the listed indexes:
    // none outside them and every one of them.
    EXPECT_TRUE(fake.unknown.empty()) << "asked for an index without a value";
    if (c.contains("values")) {
      EXPECT_EQ(fake.asked.size(), c.at("values").size()) << "not asked for every listed index";
    }

    // Exactly the message length is enough; one byte less gives 0 and writes nothing.
    std::vector<std::uint8_t> exact(expected.size(), 0xAA);
    // A buffer of exactly the message length is enough.
    EXPECT_EQ(runBuilder(c, fake, exact.data(), exact.size()), expected.size());
    std::vector<std::uint8_t> shortBuf(expected.size() - 1, 0xAA);
    // One byte short gives 0, and the 0xAA fill must be untouched, so nothing was partly written.
    EXPECT_EQ(runBuilder(c, fake, shortBuf.data(), shortBuf.size()), 0u);
    EXPECT_EQ(shortBuf, std::vector<std::uint8_t>(expected.size() - 1, 0xAA));
    // A null buffer gives 0 even with capacity to spare.
    EXPECT_EQ(runBuilder(c, fake, nullptr, 128), 0u);
  }
}

// Each call has room to spare, so the 0 comes from the arguments alone: an index outside the
// sendable ranges, a group other than 1 or 2, a program outside 0..127 or a null getter.
TEST(MksBuilders, GiveZeroForArgumentsWithoutAMessage)
{
  std::uint8_t out[64];
  const struct {
    const char* name;
    std::function<std::size_t()> build;
  } cases[] = {
      {"reserved tone parameter 17", [&] { return buildIpr(17, 0, halfGetter, nullptr, out, 64); }},
      {"lower reserved parameter 66", [&] { return buildIpr(66, 0, halfGetter, nullptr, out, 64); }},
      {"oversampling 115", [&] { return buildIpr(115, 0, halfGetter, nullptr, out, 64); }},
      {"effect parameter 120", [&] { return buildIpr(120, 0, halfGetter, nullptr, out, 64); }},
      {"effect-chain lock 162", [&] { return buildIpr(162, 0, halfGetter, nullptr, out, 64); }},
      {"LFO sync 181", [&] { return buildIpr(181, 0, halfGetter, nullptr, out, 64); }},
      {"controller parameter 189", [&] { return buildIpr(189, 0, halfGetter, nullptr, out, 64); }},
      {"negative index", [&] { return buildIpr(-1, 0, halfGetter, nullptr, out, 64); }},
      {"index 378", [&] { return buildIpr(378, 0, halfGetter, nullptr, out, 64); }},
      {"IPR without getter", [&] { return buildIpr(29, 0, nullptr, nullptr, out, 64); }},
      {"APR patch group 0", [&] { return buildAprPatch(0, 0, halfGetter, nullptr, out, 64); }},
      {"APR patch group 3", [&] { return buildAprPatch(3, 0, halfGetter, nullptr, out, 64); }},
      {"APR patch without getter", [&] { return buildAprPatch(1, 0, nullptr, nullptr, out, 64); }},
      {"APR tone group 0", [&] { return buildAprTone(0, 0, halfGetter, nullptr, out, 64); }},
      {"APR tone group 3", [&] { return buildAprTone(3, 0, halfGetter, nullptr, out, 64); }},
      {"APR tone without getter", [&] { return buildAprTone(2, 0, nullptr, nullptr, out, 64); }},
      {"PGR program 128", [&] { return buildPgr(0, 128, out, 64); }},
      {"PGR program -1", [&] { return buildPgr(0, -1, out, 64); }},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.build(), 0u) << c.name;
}

TEST(MksBuilders, TakeTheLowFourBitsOfTheUnit)
{
  std::uint8_t out[16];
  // Unit 0x15 keeps its low four bits, 0x05, in byte 3.
  ASSERT_EQ(buildEof(0x15, out, sizeof out), kShortMessageLength);
  EXPECT_EQ(out[3], 0x05);
  ASSERT_EQ(buildIpr(29, 0x1F, halfGetter, nullptr, out, sizeof out), kIprLength);
  EXPECT_EQ(out[3], 0x0F);
}

// Every parameter with an MKS-80 counterpart goes out as an IPR that comes back as a change of the
// same parameter; the set of such parameters is the master, patch and tone sections.
TEST(MksBuilders, IprOfEveryParameterParsesBackToTheSameIndex)
{
  // The sendable indexes: 0..16, 18..65, 67..114 and 168..180; the gaps match the reserved and
  // unsupported indexes of the zero cases.
  std::set<int> expected;
  for (int i = 0; i <= 16; ++i)
    expected.insert(i);
  for (int i = 18; i <= 65; ++i)
    expected.insert(i);
  for (int i = 67; i <= 114; ++i)
    expected.insert(i);
  for (int i = 168; i <= 180; ++i)
    expected.insert(i);

  std::set<int> sent;
  // 377 is the last index tried, as 378 gives 0 in the zero cases.
  for (int index = 0; index <= 377; ++index) {
    std::uint8_t out[kIprLength];
    const std::size_t n = buildIpr(index, 0, halfGetter, nullptr, out, sizeof out);
    if (n == 0)
      continue;
    sent.insert(index);
    // The built IPR must parse as exactly one change, and of the same index.
    const ParamChangeList list = parseIpr(out, n);
    ASSERT_TRUE(list.ok) << index;
    ASSERT_EQ(list.count, 1) << index;
    EXPECT_EQ(list.changes[0].paramIndex, index);
  }
  EXPECT_EQ(sent, expected);
}

// APR messages of both groups come back as changes of exactly the parameters they were built from.
TEST(MksBuilders, AprParsesBackToTheParametersItWasBuiltFrom)
{
  // Groups 1 and 2 are the only ones that build, per the zero cases.
  for (int group : {1, 2}) {
    SCOPED_TRACE(group);
    FakeValues patch;
    std::uint8_t out[kAprToneLength];
    const std::size_t np = buildAprPatch(group, 0, fakeGetter, &patch, out, sizeof out);
    const ParamChangeList patchList = parseApr(out, np);
    ASSERT_TRUE(patchList.ok);
    std::set<int> parsed;
    for (int i = 0; i < patchList.count; ++i)
      parsed.insert(patchList.changes[i].paramIndex);
    // The patch APR carries 14 parameters, exactly those the getter was asked for.
    EXPECT_EQ(parsed, patch.asked);
    EXPECT_EQ(parsed.size(), 14u);

    FakeValues tone;
    const std::size_t nt = buildAprTone(group, 0, fakeGetter, &tone, out, sizeof out);
    const ParamChangeList toneList = parseApr(out, nt);
    ASSERT_TRUE(toneList.ok);
    ASSERT_EQ(toneList.count, 48);
    std::set<int> toneParsed;
    for (int i = 0; i < toneList.count; ++i) {
      // For group 2 each parsed index is 49 above the one asked, e.g. 18 comes back as 67, so it
      // is shifted back before comparing.
      toneParsed.insert(toneList.changes[i].paramIndex - (group == 2 ? 49 : 0));
    }
    EXPECT_EQ(toneParsed, tone.asked); // the getter is asked for upper-tone indexes either way
  }
}

} // namespace
} // namespace cv9::mks
