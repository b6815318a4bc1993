// IByteChunk: little-endian numbers, int32-counted strings, and reads that never pass the end.
#include "framework/base/IByteChunk.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace iplug {
namespace {

std::vector<std::uint8_t> Bytes(const IByteChunk& c)
{
  return std::vector<std::uint8_t>(c.GetData(), c.GetData() + c.Size());
}

TEST(IByteChunk, NumbersAreLittleEndian)
{
  IByteChunk c;
  const std::int32_t i = 0x01020304;
  const double d = 1.0; // 0x3FF0000000000000
  const std::uint16_t s = 0xA1B2;
  // Put answers the chunk's new size: 4 after the int32, 12 after the double, 14 after the uint16.
  EXPECT_EQ(c.Put(&i), 4);
  EXPECT_EQ(c.Put(&d), 12);
  EXPECT_EQ(c.Put(&s), 14);
  // Each value is stored low byte first: 0x01020304 becomes 04 03 02 01, and the double's top
  // bytes F0 3F come last.
  EXPECT_EQ(Bytes(c), (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xB2, 0xA1}));

  std::int32_t i2 = 0;
  double d2 = 0;
  std::uint16_t s2 = 0;
  // Get answers the position just past what it read, so reads chain by feeding each result into
  // the next call.
  int pos = c.Get(&i2, 0);
  pos = c.Get(&d2, pos);
  pos = c.Get(&s2, pos);
  EXPECT_EQ(pos, 14);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(s2, s);
}

TEST(IByteChunk, ReadsPastTheEndAnswerMinusOneAndChangeNothing)
{
  IByteChunk c;
  const std::int32_t v = 7;
  c.Put(&v);
  c.Put(&v); // 8 bytes
  struct Case {
    int pos;
    int expected;
  };
  // On the 8-byte chunk, position 4 reads the last four bytes and answers 8; position 5 would need
  // a ninth byte; -1 is negative; INT_MAX - 1 plus 4 would pass INT_MAX.
  const Case cases[] = {{0, 4}, {4, 8}, {5, -1}, {8, -1}, {9, -1}, {-1, -1}, {INT_MAX - 1, -1}};
  for (const Case& k : cases) {
    std::int32_t out = 99;
    EXPECT_EQ(c.Get(&out, k.pos), k.expected) << "pos " << k.pos;
    if (k.expected < 0) {
      // A refused read leaves the target as it was.
      EXPECT_EQ(out, 99) << "pos " << k.pos;
    }
  }
  std::uint8_t buf[8];
  EXPECT_EQ(c.GetBytes(buf, 0, 8), 8) << "zero bytes at the very end is fine";
  // A negative position is refused even when no bytes are asked for.
  EXPECT_EQ(c.GetBytes(buf, -1, 0), -1);
}

TEST(IByteChunk, StringsAreInt32CountThenBytesWithoutTerminator)
{
  IByteChunk c;
  // A string takes a 4-byte count plus its bytes: "abc" brings the size to 4 + 3 = 7, and the
  // empty string adds only its count, giving 11.
  EXPECT_EQ(c.PutStr("abc"), 7);
  EXPECT_EQ(c.PutStr(""), 11);
  EXPECT_EQ(Bytes(c), (std::vector<std::uint8_t>{3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));

  std::string s = "x";
  EXPECT_EQ(c.GetStr(s, 0), 7);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(c.GetStr(s, 7), 11);
  EXPECT_EQ(s, "");
  // At 11 the chunk has ended, so not even the count can be read.
  EXPECT_EQ(c.GetStr(s, 11), -1) << "no count left";
}

TEST(IByteChunk, MalformedStringCountsAreRefused)
{
  struct Case {
    const char* what;
    std::int32_t count;
    int bytesAfter;
  };
  // A negative count, a count of 5 with only 4 bytes behind it, and INT_MAX are each refused
  // before any byte is copied.
  const Case cases[] = {
      {"negative count", -1, 10},
      {"count beyond the end", 5, 4},
      {"huge count", INT_MAX, 4},
  };
  for (const Case& k : cases) {
    IByteChunk c;
    c.Put(&k.count);
    const std::vector<std::uint8_t> filler(static_cast<std::size_t>(k.bytesAfter), 'z');
    c.PutBytes(filler.data(), k.bytesAfter);
    std::string s = "unchanged";
    EXPECT_EQ(c.GetStr(s, 0), -1) << k.what;
    EXPECT_EQ(s, "unchanged") << k.what;
  }
  IByteChunk partial;
  // Two bytes cannot hold a four-byte count.
  partial.PutBytes("\x03\x00", 2); // a count cut in half
  std::string s;
  EXPECT_EQ(partial.GetStr(s, 0), -1);
}

TEST(IByteChunk, AppendsThatCannotFitAnswerZeroAndKeepTheContent)
{
  IByteChunk c;
  const std::int32_t v = 1;
  c.Put(&v);
  static const std::uint8_t src[1] = {0};
  // Sizes are ints: a chunk can never pass INT_MAX bytes, so these fail without allocating.
  EXPECT_EQ(c.PutBytes(src, INT_MAX - 2), 0);
  EXPECT_EQ(c.PutBytes(src, -1), 0);
  EXPECT_EQ(c.Size(), 4);
  EXPECT_EQ(c.PutBytes(src, 0), 4) << "an empty append succeeds with the size";

  IByteChunk other;
  other.PutStr("hi");
  // The other chunk holds a 4-byte count plus "hi", so appending it takes the size from 4 to 10.
  EXPECT_EQ(c.PutChunk(other), 10);
  c.Clear();
  EXPECT_EQ(c.Size(), 0);
}

TEST(IByteChunk, FuzzedChunksAreReadWithinBounds)
{
  // Host state arrives as arbitrary bytes: every read either fits or answers -1.
  std::mt19937 rng(1109);
  for (int iter = 0; iter < 3000; ++iter) {
    IByteChunk c;
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) {
      // Mostly small byte values with some 0xFF make little-endian counts that are sometimes small
      // enough to fit and, with 0xFF in the high byte, sometimes negative.
      const std::uint8_t b = (rng() % 4 == 0) ? 0xFF : static_cast<std::uint8_t>(rng() % 12);
      c.PutBytes(&b, 1);
    }
    // Positions run from -1 to 24; -1 skips the reads, and values past the chunk's size must be
    // refused.
    int pos = static_cast<int>(rng() % 26) - 1;
    for (int step = 0; step < 4 && pos >= 0; ++step) {
      std::string s;
      double d = 0;
      // Each step reads either a string or a double, starting where the last read ended.
      const int next = (rng() % 2) ? c.GetStr(s, pos) : c.Get(&d, pos);
      // A successful read must move strictly forward and end within the chunk.
      ASSERT_TRUE(next == -1 || (next > pos && next <= c.Size())) << "pos " << pos << " next " << next;
      ASSERT_LE(static_cast<int>(s.size()), c.Size());
      pos = next;
    }
  }
}

} // namespace
} // namespace iplug
