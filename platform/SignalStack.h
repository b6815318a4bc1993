// Alternate signal stacks. A fatal-signal handler that runs on an alternate stack (SA_ONSTACK) uses
// the one of the thread that faulted, and a thread has none until it sets one: without it, a stack
// overflow on that thread kills the process unreported. So every thread the program starts sets
// one before it runs product code, and the audio thread, which a driver starts, at its first
// callback.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace cv9::platform {

// One alternate signal stack. Made (allocated) off the audio thread; Use allocates nothing.
class SignalStack {
public:
  static constexpr std::size_t kSize = 128 * 1024;

  SignalStack();
  // Without memory the stack is not valid (Valid() false) and Use() fails.
  explicit SignalStack(std::nothrow_t) noexcept;
  // Stops being the calling thread's alternate stack when it is; a thread that still uses it must
  // not outlive it (the audio thread ends with its stream, before the host that owns this).
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

  // Makes this the calling thread's alternate signal stack, unless the thread has one already.
  // Allocation-free, for the audio thread. True when the thread has one afterwards.
  bool Use() noexcept;

  bool Valid() const noexcept { return mMemory != nullptr; }

private:
  std::unique_ptr<unsigned char[]> mMemory;
};

// First thing in the function of a thread the program starts: gives the calling thread an
// alternate signal stack of its own (unless it has one), freed when the thread ends. Without
// memory for one the thread goes on without.
void UseThreadSignalStack() noexcept;

// Whether the calling thread has an alternate signal stack.
bool ThreadHasSignalStack() noexcept;

} // namespace cv9::platform
