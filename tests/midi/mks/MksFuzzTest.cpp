// Bounded random-mutation fuzzing of every MKS-80 parser and of the dump scan of the MIDI file
// builder: fixed seed, exact-size heap inputs (reads past the end show under AddressSanitizer),
// and the invariants every result must keep.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "midi/mks/BulkDumpSmf.h"
#include "midi/mks/MksBuilders.h"
#include "midi/mks/MksParsers.h"

namespace cv9::mks {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs 20000 mutations of a fixed seed set through parseIpr, parseApr, parseHandshake and
// buildBulkDumpSmf and checks what each result may contain. seeds() builds one valid message per
// builder plus a hand-made DAT frame and a frame with no data, mutate() applies one to four edits
// to a copy, and checkList() holds change lists to their ranges. constGetter returns index mod 10
// over 9, so builder values cycle through 0, 1/9, ..., 1 and stay in 0..1.
double constGetter(int index, const void*) { return (index % 10) / 9.0; }

std::vector<Bytes> seeds()
{
  std::vector<Bytes> out;
  auto add = [&](auto build) {
    // Built into a 300-byte buffer, then cut to the length the builder returns.
    Bytes b(300);
    b.resize(build(b.data(), b.size()));
    out.push_back(b);
  };
  add([](std::uint8_t* o, std::size_t n) { return buildIpr(78, 0, constGetter, nullptr, o, n); });
  add([](std::uint8_t* o, std::size_t n) { return buildIpr(168, 3, constGetter, nullptr, o, n); });
  add([](std::uint8_t* o, std::size_t n) { return buildAprPatch(2, 0, constGetter, nullptr, o, n); });
  add([](std::uint8_t* o, std::size_t n) { return buildAprTone(1, 0, constGetter, nullptr, o, n); });
  add([](std::uint8_t* o, std::size_t n) { return buildPgr(0, 9, o, n); });
  add([](std::uint8_t* o, std::size_t n) { return buildWsf(1, o, n); });
  add([](std::uint8_t* o, std::size_t n) { return buildRqf(0, o, n); });
  add([](std::uint8_t* o, std::size_t n) { return buildEof(2, o, n); });
  Bytes dat = {0xF0, 0x41, 0x42, 0x00, 0x20};
  for (int i = 0; i < 248; ++i)
    dat.push_back(static_cast<std::uint8_t>(i % 128));
  // The checksum makes data plus checksum a multiple of 128: the 248 bytes 0..127 then 0..119 sum
  // to 15268, which is 36 mod 128, so the checksum is 92; the outer % 128 turns a zero remainder
  // into 0 rather than 128.
  unsigned sum = 0;
  for (int i = 0; i < 248; ++i)
    sum += dat[5 + i];
  dat.push_back(static_cast<std::uint8_t>((128 - sum % 128) % 128));
  dat.push_back(0xF7);
  out.push_back(dat);
  // A header followed at once by F7, with no data bytes.
  out.push_back({0xF0, 0x41, 0x43, 0x00, 0x20, 0xF7});
  return out;
}

Bytes mutate(Bytes b, std::mt19937& rng)
{
  static constexpr std::uint8_t kInteresting[] = {0x00, 0x01, 0x0F, 0x10, 0x20, 0x30, 0x40,
                                                  0x41, 0x42, 0x7F, 0x80, 0xF0, 0xF7, 0xFF};
  // One to four edits per input; b is a copy, so the seed in base is never changed.
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 6) {
    case 0: // random byte
      if (!b.empty())
        b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
      break;
    case 1: // interesting byte
      if (!b.empty())
        b[rng() % b.size()] = kInteresting[rng() % sizeof kInteresting];
      break;
    case 2: // truncate
      // rng() % size is below size, so a non-empty input always gets shorter.
      b.resize(b.empty() ? 0 : rng() % b.size());
      break;
    case 3: // grow
      b.insert(b.begin() + (b.empty() ? 0 : rng() % b.size()), 1 + rng() % 16, static_cast<std::uint8_t>(rng() % 128));
      break;
    case 4: // flip the last byte
      // Sets the last byte to F7 unless it already is, in which case it becomes 00.
      if (!b.empty())
        b.back() = b.back() == 0xF7 ? 0x00 : 0xF7;
      break;
    default: // pure noise
      // Fresh random bytes of length 0..319, with F0 forced to the front whenever the buffer is
      // not empty.
      b.resize(rng() % 320);
      for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
      if (!b.empty())
        b[0] = 0xF0;
      break;
    }
  }
  return b;
}

void checkList(const ParamChangeList& list)
{
  ASSERT_GE(list.count, 0);
  ASSERT_LE(list.count, kMaxChanges);
  // A list marked ok must carry no error and only indexes 0..377 with values in 0..1; a rejected
  // list must hold no changes.
  if (list.ok) {
    ASSERT_EQ(list.error, nullptr);
    for (int i = 0; i < list.count; ++i) {
      ASSERT_GE(list.changes[i].paramIndex, 0);
      ASSERT_LE(list.changes[i].paramIndex, 377);
      ASSERT_GE(list.changes[i].normalizedValue, 0.0);
      ASSERT_LE(list.changes[i].normalizedValue, 1.0);
    }
  } else {
    ASSERT_EQ(list.count, 0);
  }
}

TEST(MksFuzz, ParsersAndDumpScanSurviveMutatedInput)
{
  // Fixed seed: the same 20000 inputs every run, and SCOPED_TRACE reports the iteration that
  // failed.
  std::mt19937 rng(0xC0FFEE);
  const std::vector<Bytes> base = seeds();
  for (int iteration = 0; iteration < 20000; ++iteration) {
    const Bytes input = mutate(base[rng() % base.size()], rng);
    SCOPED_TRACE(iteration);
    // Exact-size heap copy; an empty input is passed as a null pointer.
    const Bytes bytes(input);
    const std::uint8_t* data = bytes.empty() ? nullptr : bytes.data();

    const ParamChangeList ipr = parseIpr(data, bytes.size());
    const ParamChangeList apr = parseApr(data, bytes.size());
    const HandshakeFrame hs = parseHandshake(data, bytes.size());
    checkList(ipr);
    checkList(apr);
    if (hs.ok) {
      ASSERT_EQ(hs.error, nullptr);
      ASSERT_LT(hs.unit, 16);
    }
    // A parser claims a message by setting ok or an error; at most one of the three may do so.
    ASSERT_LE((ipr.ok || ipr.error) + (apr.ok || apr.error) + (hs.ok || hs.error), 1);

    const Bytes smf = buildBulkDumpSmf(bytes, 1);
    if (!smf.empty()) {
      // A non-empty file must hold at least the 14-byte header chunk plus the 8-byte track tag and
      // length; the big-endian length at bytes 18..21 must equal the count of every byte after it,
      // e.g. 00 00 01 2C for a 322-byte file.
      ASSERT_GE(smf.size(), 22u);
      const std::size_t length =
          (std::size_t{smf[18]} << 24) | (std::size_t{smf[19]} << 16) | (std::size_t{smf[20]} << 8) | smf[21];
      ASSERT_EQ(length, smf.size() - 22);
    }
  }
}

} // namespace
} // namespace cv9::mks
