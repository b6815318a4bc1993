// Counts heap allocations made by the current thread, so tests can prove that audio-thread code
// allocates nothing. Link the object library cv9_alloc_hook into the test program: it replaces the
// global operator new and delete for the whole program.
#pragma once

#include <cstddef>

namespace cv9::test {

// While alive, counts every operator new (and malloc through new) on the constructing thread.
class ScopedAllocationCounter {
public:
  ScopedAllocationCounter();
  ~ScopedAllocationCounter();
  ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
  ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

  std::size_t Allocations() const;
  std::size_t Frees() const;

private:
  std::size_t mStartAllocations;
  std::size_t mStartFrees;
};

} // namespace cv9::test
