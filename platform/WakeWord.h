// A word one thread sleeps on and any other thread wakes it through, the audio thread included:
// waking is an atomic increment and one futex wake (a system call that never blocks, takes no lock
// and allocates nothing), so the waker stays wait-free; the sleeper sleeps at most a given time.
#pragma once

#include <atomic>
#include <cstdint>

namespace cv9::platform {

class WakeWord {
public:
  // Any thread. Wakes a thread sleeping in WaitFor, or makes its next WaitFor return at once.
  void Wake() noexcept;
  // The word now; pass it to WaitFor before looking for work, so that no wake is missed.
  std::uint32_t Seen() const noexcept { return mWord.load(std::memory_order_acquire); }
  // Sleeps until the word differs from seen (a Wake since it was read) or timeoutMs have passed
  // (spurious returns are possible). Answers the word then.
  std::uint32_t WaitFor(std::uint32_t seen, int timeoutMs) noexcept;

private:
  static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
  std::atomic<std::uint32_t> mWord{0};
};

} // namespace cv9::platform
