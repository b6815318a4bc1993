// The bulk-dump vectors the page shares: the converters read the record fields they have in common
// with the page's dump decoder, a dump received from the unit is stored byte for byte as the page
// decodes it, and a dump's backup MIDI file is the one the page reads back.
#include <algorithm>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "midi/mks/BulkDumpReceiver.h"
#include "midi/mks/BulkDumpSmf.h"
#include "midi/mks/MksConverters.h"
#include "midi/mks/MksParsers.h"
#include "midi/mks/MksTypes.h"
#include "midi/mks/SysExScan.h"
#include "tests/midi/mks/MksVectors.h"

namespace cv9::mks {
namespace {

using test::fromHex;
using test::mksDumpVectors;
using test::toHex;

// Checks four parts of the codec against one set of shared vectors from mksDumpVectors(): decoders
// against the "fields" entries that name a converter, buildBulkDumpSmf and BulkDumpReceiver
// against each "dumps" entry, and parseHandshake against each "datChecksums" entry. The receiver
// test drives a whole exchange in order: a Wsf item, one item per SysEx message of the dump, an
// Eof item, then EndTick, and only after that reads the stored bytes and DAT count.
TEST(MksDumpVectors, TheConvertersReadTheSharedFields)
{
  // Only decoders named here can be checked; Vco1Range and Vco2Range are absent, so a field naming
  // either fails the count assertion below.
  const std::map<std::string, DecodeFn> converters = {
      {"percent", decodePercent},
      {"lfoWave", decodeLfoWave},
      {"threeStepReversed", decodeThreeStepReversed},
      {"fourStepReversed", decodeFourStepReversed},
      {"switchReversed", decodeSwitchReversed},
      {"syncMode", decodeSyncMode},
      {"splitPoint", decodeSplitPoint},
      {"keyMode", decodeKeyMode},
      {"holdMode", decodeHoldMode},
      {"fiveStep", decodeFiveStep},
  };
  // Counts checked fields so that a vector file with no converter entries fails instead of passing
  // empty.
  int checked = 0;
  for (const auto& field : mksDumpVectors()["fields"]) {
    if (!field.contains("converter"))
      continue;
    const auto& c = field["converter"];
    // A converter entry is [name, byte, expected value].
    const std::string name = c[0].get<std::string>();
    ASSERT_EQ(converters.count(name), 1u) << name;
    EXPECT_NEAR(converters.at(name)(c[1].get<std::uint8_t>()), c[2].get<double>(), 1e-12) << field["what"];
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(MksDumpVectors, ABulkDumpGivesTheSharedBackupFile)
{
  for (const auto& dump : mksDumpVectors()["dumps"]) {
    const auto bytes = fromHex(dump["hex"].get<std::string>());
    const auto smf = buildBulkDumpSmf(bytes, dump["datCount"].get<int>());
    EXPECT_EQ(toHex(smf.data(), smf.size()), dump["backupSmfHex"].get<std::string>()) << dump["what"];
  }
}

TEST(MksDumpVectors, AReceivedDumpIsStoredAsTheSharedBytes)
{
  // Accepts every send and drops every reply and log line, so the receiver runs without a unit
  // attached.
  struct Quiet final : ExchangeOutput {
    bool SendToUnit(const std::uint8_t*, std::size_t) override { return true; }
    void QueueReply(std::uint8_t, std::uint8_t) override {}
    void ReplyToPage(const PageReply&) override {}
    void Log(const std::string&) override {}
  } out;
  for (const auto& dump : mksDumpVectors()["dumps"]) {
    SCOPED_TRACE(dump["what"].get<std::string>());
    const auto bytes = fromHex(dump["hex"].get<std::string>());
    // A new receiver per dump, so no state carries from one vector to the next.
    BulkDumpReceiver receiver(out);
    HandshakeItem item;
    item.opcode = static_cast<std::uint8_t>(Opcode::Wsf);
    receiver.OnItem(item, 0);
    // The opcode, unit, format type, checksum and data of the reused item are overwritten from
    // each parsed frame before it is handed on.
    forEachSysExMessage(bytes, [&](std::span<const std::uint8_t> message) {
      const HandshakeFrame frame = parseHandshake(message.data(), message.size());
      ASSERT_TRUE(frame.ok) << (frame.error ? frame.error : "");
      item.opcode = frame.opcode;
      item.unit = frame.unit;
      item.formatType = frame.formatType;
      item.checksum = frame.checksum;
      std::copy(std::begin(frame.data), std::end(frame.data), item.data);
      receiver.OnItem(item, 0);
    });
    item.opcode = static_cast<std::uint8_t>(Opcode::Eof);
    receiver.OnItem(item, 0);
    receiver.EndTick(0);
    EXPECT_EQ(toHex(receiver.StoredDump().data(), receiver.StoredDump().size()), dump["hex"].get<std::string>());
    EXPECT_EQ(receiver.StoredDatCount(), dump["datCount"].get<int>());
  }
}

TEST(MksDumpVectors, TheHandshakeParserTakesTheDatChecksums)
{
  for (const auto& c : mksDumpVectors()["datChecksums"]) {
    // A DAT frame made of these five header bytes, kDatDataSize copies of one fill value, the
    // given checksum and F7; every fill and checksum pair must parse as ok.
    std::vector<std::uint8_t> dat = {0xF0, 0x41, 0x42, 0x00, 0x20};
    dat.insert(dat.end(), kDatDataSize, c["fill"].get<std::uint8_t>());
    dat.push_back(c["checksum"].get<std::uint8_t>());
    dat.push_back(0xF7);
    const HandshakeFrame frame = parseHandshake(dat.data(), dat.size());
    EXPECT_TRUE(frame.ok) << (frame.error ? frame.error : "") << " fill " << c["fill"];
  }
}

} // namespace
} // namespace cv9::mks
