// Lock-free single-producer single-consumer ring: the only way two threads hand items over.
// One thread pushes, one other thread pops; a full ring drops the new item.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace iplug {

template <class T>
class IPlugQueue {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied by value between threads");

public:
  // Holds up to `capacity` items; the storage (capacity + 1 slots, one always free so that full
  // and empty can be told apart) is allocated here and never again.
  explicit IPlugQueue(int capacity) : mSlots(static_cast<std::size_t>(capacity > 0 ? capacity : 0) + 1) {}

  IPlugQueue(const IPlugQueue&) = delete;
  IPlugQueue& operator=(const IPlugQueue&) = delete;

  // Producer side. False (and the item is dropped) when the ring is full.
  bool Push(const T& item)
  {
    const std::size_t write = mWrite.load(std::memory_order_relaxed);
    const std::size_t next = Next(write);
    if (next == mRead.load(std::memory_order_acquire))
      return false;
    mSlots[write] = item;
    mWrite.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side. False when the ring is empty; `item` is then left as it was.
  bool Pop(T& item)
  {
    const std::size_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire))
      return false;
    item = mSlots[read];
    mRead.store(Next(read), std::memory_order_release);
    return true;
  }

  // Items waiting; exact on the consumer side, a lower bound elsewhere.
  std::size_t ElementsAvailable() const
  {
    const std::size_t write = mWrite.load(std::memory_order_acquire);
    const std::size_t read = mRead.load(std::memory_order_acquire);
    return write >= read ? write - read : mSlots.size() - read + write;
  }

  // The number of items the ring holds when full.
  std::size_t Capacity() const { return mSlots.size() - 1; }

private:
  std::size_t Next(std::size_t i) const { return i + 1 == mSlots.size() ? 0 : i + 1; }

  std::vector<T> mSlots;
  // Separate cache lines, so producer and consumer do not fight over one line.
  alignas(64) std::atomic<std::size_t> mWrite{0};
  alignas(64) std::atomic<std::size_t> mRead{0};
};

} // namespace iplug
