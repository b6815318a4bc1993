// Bounded fuzzing of the message check and the two bulk-dump state machines through the plug-in:
// random and mutated MKS-80 messages from the unit, with sends armed, requests and time passing.
// Fixed seed and count; exact-size heap inputs, so reads past the end show under AddressSanitizer.
// Whatever arrives, the plug-in only ever answers with ACK, ERR or RJC, or with the messages of
// the transfer the test started.
#include <gtest/gtest.h>

#include <random>

#include "midi/mks/MksBuilders.h"
#include "tests/core/plugin/MksExchangeTestSupport.h"

namespace cv9::test {
namespace {

std::vector<Bytes> Seeds()
{
  const auto getter = [](int index, const void*) { return (index % 7) / 6.0; };
  Bytes ipr(10), apr(56), rqf(13);
  mks::buildIpr(78, 0, getter, nullptr, ipr.data(), ipr.size());
  mks::buildAprTone(2, 0, getter, nullptr, apr.data(), apr.size());
  mks::buildRqf(0, rqf.data(), rqf.size());
  return {ipr, apr, rqf, Wsf(), MakeDat(0, 3), MakeDat(0, 4), kAck, kEof, kErr, kRjc};
}

Bytes Mutate(Bytes b, std::mt19937& rng)
{
  static constexpr std::uint8_t kInteresting[] = {0x00, 0x0F, 0x10, 0x20, 0x40, 0x41, 0x42,
                                                  0x43, 0x45, 0x7F, 0x80, 0xF0, 0xF7};
  const int edits = static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = b.empty() ? 0 : rng() % b.size();
    switch (rng() % 5) {
    case 0:
      if (!b.empty())
        b[at] = static_cast<std::uint8_t>(rng());
      break;
    case 1:
      if (!b.empty())
        b[at] = kInteresting[rng() % sizeof kInteresting];
      break;
    case 2:
      b.resize(rng() % (b.size() + 1));
      break;
    case 3:
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng()));
      break;
    default:
      if (!b.empty())
        b.back() = 0xF7;
      break;
    }
  }
  return b;
}

bool IsReply(const Bytes& m)
{
  return m.size() == 6 && m[0] == 0xF0 && m[1] == 0x41 && (m[2] == 0x43 || m[2] == 0x4E || m[2] == 0x4F) && m[3] < 16 &&
         m[4] == 0x20 && m[5] == 0xF7;
}

TEST(Corvel9MksExchangeFuzz, AnyInputIsAnsweredOnlyByTheHandshake)
{
  ExchangeRig rig;
  auto& p = rig.host.P();
  std::mt19937 rng(20261214);
  const std::vector<Bytes> seeds = Seeds();
  const Bytes file = Join(MakeBank(3, 0, 70));
  const std::vector<Bytes> frames = MakeBank(3, 0, 70);
  constexpr int kMessages = 6000;
  for (int i = 0; i < kMessages; ++i) {
    Bytes m;
    if (rng() % 8 == 0) {
      m.resize(rng() % 300);
      for (auto& b : m)
        b = static_cast<std::uint8_t>(rng());
      if (!m.empty() && rng() % 2)
        m[0] = 0xF0;
    } else {
      m = Mutate(seeds[rng() % seeds.size()], rng);
    }
    // Both roads in: the hardware input and the message check directly (an exact-size buffer).
    if (rng() % 2)
      rig.FromUnit(m);
    else
      p.DirectSysEx(m.empty() ? nullptr : m.data(), static_cast<int>(m.size()));
    switch (rng() % 64) {
    case 0:
      rig.StartSend(file);
      break;
    case 1:
      p.Action("dumpMidFileCancel");
      break;
    case 2:
      p.Action("requestMksBulkDump");
      break;
    case 3:
      p.Action("mksBulkDumpFormatChoice", {{"choice", "cancel"}});
      break;
    default:
      break;
    }
    if (rng() % 16 == 0)
      rig.host.Advance(static_cast<int>(rng() % 3000));
  }
  rig.host.Tick(300); // every time-out has fired
  for (const Bytes& sent : rig.ToUnit()) {
    const bool transfer =
        sent.size() == 13 || sent == kEof || std::find(frames.begin(), frames.end(), sent) != frames.end();
    EXPECT_TRUE(IsReply(sent) || transfer) << sent.size();
  }
  EXPECT_LE(p.StoredMksDatCount(), 64);
}

} // namespace
} // namespace cv9::test
