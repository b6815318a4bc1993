// Counts heap allocations made by the current thread, so tests can prove that audio-thread code
// allocates nothing, keeps the bytes operator new holds, so tests can bound what an object costs,
// and fails a chosen one, so tests can walk every allocation failure of a call.
// Link the object library cv9_alloc_hook into the test program: it replaces the global operator
// new and delete for the whole program (shared libraries it loads included).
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

// The bytes operator new has handed out (as the allocator sized them) and operator delete has not
// taken back, over every thread of the program.
std::size_t LiveHeapBytes();

// While alive, the nth operator new of the constructing thread from now on (1 = the next one)
// fails as memory running out does: the throwing forms throw std::bad_alloc, the nothrow forms
// answer nullptr. Only that one fails; later ones succeed again. Scopes do not nest.
class ScopedAllocationFailure {
public:
  explicit ScopedAllocationFailure(std::size_t nth);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

  // Whether the nth allocation came (and failed); a walk over n ends at the first n not reached.
  bool Reached() const;
};

// While alive, every operator new of at least minBytes on any thread but the constructing one first
// sleeps delayMs: memory that is slow to come (a machine that pages), so that a test sees who waits
// while another thread allocates. Scopes do not nest.
class ScopedSlowAllocations {
public:
  ScopedSlowAllocations(std::size_t minBytes, int delayMs);
  ~ScopedSlowAllocations();
  ScopedSlowAllocations(const ScopedSlowAllocations&) = delete;
  ScopedSlowAllocations& operator=(const ScopedSlowAllocations&) = delete;

  // How many allocations this scope has slowed so far.
  std::size_t Slowed() const;

private:
  std::size_t mStart;
};

// Calls tryNth(n) for n = 1, 2, ... up to `dense`, then for every `stride`-th n, until it answers
// false (its nth allocation was not reached). Answers how many n it was called with that did fail.
template <class TryNth>
int ForEachAllocationToFail(std::size_t dense, std::size_t stride, TryNth&& tryNth)
{
  int failures = 0;
  for (std::size_t n = 1; tryNth(n); n = n < dense ? n + 1 : n + stride)
    ++failures;
  return failures;
}

} // namespace cv9::test
