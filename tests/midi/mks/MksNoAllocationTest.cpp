// The codec's message paths allocate nothing, so the plug-in may build and parse on any thread.
#include <gtest/gtest.h>

#include <vector>

#include "midi/mks/MksBuilders.h"
#include "midi/mks/MksParsers.h"
#include "tests/midi/mks/MksVectors.h"
#include "tests/support/AllocationHook.h"

namespace cv9::mks {
namespace {

// Builds every message kind for all 378 parameter indexes and both groups, and parses every shared
// parser vector, inside a ScopedAllocationCounter that must end at zero. quarterGetter gives every
// parameter 0.25.
double quarterGetter(int, const void*) { return 0.25; }

TEST(MksCodec, BuildsAndParsesWithoutAllocating)
{
  // Vectors are decoded before the counter starts, so their own allocations are not counted.
  std::vector<std::vector<std::uint8_t>> messages;
  for (const auto& c : test::mksVectors().at("parsers"))
    messages.push_back(test::fromHex(c.at("hex")));

  std::uint8_t out[64];
  std::size_t written = 0;
  int accepted = 0;
  cv9::test::ScopedAllocationCounter counter;
  for (int index = 0; index < 378; ++index) {
    written += buildIpr(index, 0, quarterGetter, nullptr, out, sizeof out);
  }
  for (int group : {1, 2}) {
    written += buildAprPatch(group, 0, quarterGetter, nullptr, out, sizeof out);
    written += buildAprTone(group, 0, quarterGetter, nullptr, out, sizeof out);
  }
  written += buildPgr(0, 1, out, sizeof out) + buildRqf(0, out, sizeof out) + buildWsf(0, out, sizeof out) +
             buildEof(0, out, sizeof out);
  for (const auto& m : messages) {
    accepted +=
        parseIpr(m.data(), m.size()).ok + parseApr(m.data(), m.size()).ok + parseHandshake(m.data(), m.size()).ok;
  }
  EXPECT_EQ(counter.Allocations(), 0u);
  // These guard against a run that built or accepted nothing and so had nothing to count.
  EXPECT_GT(written, 0u);
  EXPECT_GT(accepted, 0);
}

} // namespace
} // namespace cv9::mks
