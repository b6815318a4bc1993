// The construction lock: two threads creating instances never construct at the same time.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/formats/IPlugVST3.h"
#include "framework/plugin/MakePlug.h"
#include "tests/framework/testhost/TestPlug.h"

namespace iplug::test {
namespace {

std::atomic<int> gConstructing{0};
std::atomic<int> gOverlaps{0};

class SlowPlug : public IPlugVST3 {
public:
  explicit SlowPlug(const InstanceInfo& info) : IPlugVST3(info, TestConfig())
  {
    if (gConstructing.fetch_add(1) != 0)
      gOverlaps.fetch_add(1);
    for (int i = 0; i < 2000; ++i) // widen the window in which an overlap would show
      std::this_thread::yield();
    gConstructing.fetch_sub(1);
  }
};

TEST(MakePlug, ConstructionIsSerialisedAcrossThreads)
{
  constexpr int kPerThread = 8;
  std::vector<std::unique_ptr<SlowPlug>> made[2];
  auto worker = [&made](int t) {
    for (int i = 0; i < kPerThread; ++i)
      made[t].emplace_back(ConstructPlugLocked<SlowPlug>(InstanceInfo{}));
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(gOverlaps.load(), 0);
  EXPECT_EQ(made[0].size() + made[1].size(), 2u * kPerThread);
  EXPECT_EQ(&MakePlugMutex(), &MakePlugMutex()) << "one lock for the whole process";
}

} // namespace
} // namespace iplug::test
