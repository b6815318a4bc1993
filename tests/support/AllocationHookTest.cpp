// The allocation hook counts only what the current thread allocates.
#include "tests/support/AllocationHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

TEST(AllocationHook, CountsOnlyTheCurrentThread)
{
  cv9::test::ScopedAllocationCounter counter;
  EXPECT_EQ(counter.Allocations(), 0u);
  auto p = std::make_unique<int>(3);
  EXPECT_EQ(counter.Allocations(), 1u);
  std::thread other([] {
    std::vector<int> v(100);
    (void)v;
  });
  other.join();
  // std::thread's own state is allocated here, the vector on the other thread is not counted.
  const std::size_t afterThread = counter.Allocations();
  std::vector<int> mine(10);
  EXPECT_EQ(counter.Allocations(), afterThread + 1);
}

TEST(AllocationHook, FailsTheChosenAllocationOnly)
{
  std::unique_ptr<int> first, second, third;
  {
    cv9::test::ScopedAllocationFailure failure(2);
    first = std::make_unique<int>(1);
    EXPECT_FALSE(failure.Reached());
    EXPECT_THROW(second = std::make_unique<int>(2), std::bad_alloc);
    EXPECT_TRUE(failure.Reached());
    third = std::make_unique<int>(3);
  }
  EXPECT_TRUE(first && !second && third);
  cv9::test::ScopedAllocationFailure nothrow(1);
  int* p = new (std::nothrow) int(4);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(nothrow.Reached());
}
