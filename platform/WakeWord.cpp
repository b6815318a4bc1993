// The wake word on Linux futexes (private to the process).
#include "platform/WakeWord.h"

#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace cv9::platform {

namespace {

// The futex calls take the word's address; std::atomic<uint32_t> holds exactly the 32-bit value.
std::uint32_t* Address(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

} // namespace

void WakeWord::Wake() noexcept
{
  mWord.fetch_add(1, std::memory_order_acq_rel);
  syscall(SYS_futex, Address(mWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

std::uint32_t WakeWord::WaitFor(std::uint32_t seen, int timeoutMs) noexcept
{
  if (mWord.load(std::memory_order_acquire) == seen && timeoutMs > 0) {
    timespec timeout{};
    timeout.tv_sec = timeoutMs / 1000;
    timeout.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1'000'000L;
    // Returns at once when the word no longer holds seen (a wake came between the load and here).
    syscall(SYS_futex, Address(mWord), FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr, 0);
  }
  return mWord.load(std::memory_order_acquire);
}

} // namespace cv9::platform
