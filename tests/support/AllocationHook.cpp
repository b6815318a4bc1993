// Global operator new/delete replacements that count per thread; see AllocationHook.h.
#include "tests/support/AllocationHook.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include <malloc.h>

namespace {

// Per-thread counters, so allocations by other threads never show in a ScopedAllocationCounter on
// this one; the scoped helpers read differences of them, and they only grow.
thread_local std::size_t tAllocations = 0;
thread_local std::size_t tFrees = 0;
// The value of tAllocations at which the allocation fails; 0 for none.
thread_local std::size_t tFailAt = 0;
// Set when the chosen allocation is reached and refused; Reached() reports it, and each
// ScopedAllocationFailure clears it when constructed.
thread_local bool tFailed = false;
// Every thread's: what is freed may have been allocated on another thread.
std::atomic<std::size_t> gLiveBytes{0};
// Slow allocations: the smallest size slowed (0: none), the delay, the count; the thread that
// asked is exempt.
std::atomic<std::size_t> gSlowFrom{0};
std::atomic<int> gSlowMs{0};
std::atomic<std::size_t> gSlowed{0};
thread_local bool tSlowExempt = false;

// The shared body of every operator new form, where align 0 means the default alignment. Counting
// comes first, so a slowed or failed allocation still takes its number; the slowing comes before
// the failure check, so a failed allocation can also be slowed.
void* CountedAlloc(std::size_t size, std::size_t align)
{
  ++tAllocations;
  const std::size_t slowFrom = gSlowFrom.load(std::memory_order_acquire);
  if (slowFrom != 0 && size >= slowFrom && !tSlowExempt) {
    gSlowed.fetch_add(1, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::milliseconds(gSlowMs.load(std::memory_order_relaxed)));
  }
  // Example: tAllocations was 10 when ScopedAllocationFailure(2) set tFailAt to 12; the 11th
  // succeeds, the 12th returns nullptr, and the 13th passes because only equality matches.
  if (tFailAt != 0 && tAllocations == tFailAt) {
    tFailed = true;
    return nullptr;
  }
  // A request of 1 keeps a zero-size new from getting nullptr, which the throwing forms would turn
  // into bad_alloc.
  if (size == 0)
    size = 1;
  void* p = nullptr;
  if (align > alignof(std::max_align_t)) {
    // aligned_alloc wants a size that is a multiple of the alignment: size 100 with align 64
    // rounds to 128.
    const std::size_t rounded = (size + align - 1) / align * align;
    p = std::aligned_alloc(align, rounded);
  } else {
    p = std::malloc(size);
  }
  // The size the allocator reports is counted rather than the request, so CountedFree, which gets
  // no size, subtracts exactly what was added here.
  if (p)
    gLiveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}

// Every delete form lands here and ignores any size or alignment it was given; a null pointer is
// not counted as a free.
void CountedFree(void* p) noexcept
{
  if (p) {
    ++tFrees;
    gLiveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
  }
}

} // namespace

// The throwing forms turn the nullptr from CountedAlloc into bad_alloc; the array forms forward to
// them, so they share the counting and the chosen failure.
void* operator new(std::size_t size)
{
  if (void* p = CountedAlloc(size, 0))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::align_val_t al)
{
  if (void* p = CountedAlloc(size, static_cast<std::size_t>(al)))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t al) { return ::operator new(size, al); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size, 0); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
  return CountedAlloc(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
  return CountedAlloc(size, static_cast<std::size_t>(al));
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CountedFree(p); }
// What a nothrow new expression frees when the constructor throws.
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { CountedFree(p); }

namespace cv9::test {

// Snapshots this thread's counters, so Allocations() and Frees() only mean anything when read on
// the constructing thread.
ScopedAllocationCounter::ScopedAllocationCounter() : mStartAllocations(tAllocations), mStartFrees(tFrees) {}
ScopedAllocationCounter::~ScopedAllocationCounter() = default;
std::size_t ScopedAllocationCounter::Allocations() const { return tAllocations - mStartAllocations; }
std::size_t ScopedAllocationCounter::Frees() const { return tFrees - mStartFrees; }

std::size_t LiveHeapBytes() { return gLiveBytes.load(std::memory_order_relaxed); }

ScopedAllocationFailure::ScopedAllocationFailure(std::size_t nth)
{
  tFailed = false;
  // nth counts from now: tAllocations + nth, with 0 disabling failure. A second scope would
  // overwrite tFailAt, and either destructor clears it.
  tFailAt = nth == 0 ? 0 : tAllocations + nth;
}
ScopedAllocationFailure::~ScopedAllocationFailure() { tFailAt = 0; }
bool ScopedAllocationFailure::Reached() const { return tFailed; }

ScopedSlowAllocations::ScopedSlowAllocations(std::size_t minBytes, int delayMs)
    : mStart(gSlowed.load(std::memory_order_relaxed))
{
  // The constructing thread is exempt, so the test itself is never delayed; gSlowFrom is stored
  // last with release, so a thread that sees it also sees gSlowMs.
  tSlowExempt = true;
  gSlowMs.store(delayMs, std::memory_order_relaxed);
  // 0 in gSlowFrom means off, so minBytes 0 becomes 1, which slows every allocation.
  gSlowFrom.store(minBytes == 0 ? 1 : minBytes, std::memory_order_release);
}
ScopedSlowAllocations::~ScopedSlowAllocations()
{
  gSlowFrom.store(0, std::memory_order_release);
  tSlowExempt = false;
}
// Counts allocations slowed on every thread since this scope began.
std::size_t ScopedSlowAllocations::Slowed() const { return gSlowed.load(std::memory_order_relaxed) - mStart; }

} // namespace cv9::test
