// IPlugQueue with a real producer and consumer thread (run under ThreadSanitizer in CI).
#include "framework/base/IPlugQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace iplug {
namespace {

struct Item {
  std::uint32_t seq;
  std::uint32_t check; // derived from seq, so a torn copy shows
};

TEST(IPlugQueueThreads, ProducerAndConsumerSeeEveryItemInOrder)
{
  constexpr std::uint32_t kCount = 200000;
  IPlugQueue<Item> q(64);

  std::thread producer([&] {
    for (std::uint32_t i = 0; i < kCount;) {
      if (q.Push(Item{i, i * 2654435761u})) // full: the consumer is behind; try again
        ++i;
    }
  });

  std::uint32_t expected = 0;
  bool ok = true;
  while (expected < kCount && ok) {
    Item item{};
    if (q.Pop(item)) {
      ok = item.seq == expected && item.check == expected * 2654435761u;
      ++expected;
    }
  }
  producer.join();
  EXPECT_TRUE(ok) << "item " << expected - 1 << " arrived out of order or torn";
  EXPECT_EQ(expected, kCount);
  EXPECT_EQ(q.ElementsAvailable(), 0u);
}

} // namespace
} // namespace iplug
