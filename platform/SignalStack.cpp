// Alternate signal stacks through sigaltstack.
#include "platform/SignalStack.h"

#include <pthread.h>
#include <signal.h>

#include <new>

namespace cv9::platform {

SignalStack::SignalStack() : mMemory(new unsigned char[kSize]) {}

SignalStack::SignalStack(std::nothrow_t) noexcept : mMemory(new (std::nothrow) unsigned char[kSize]) {}

SignalStack::~SignalStack()
{
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == mMemory.get() && !(current.ss_flags & SS_ONSTACK)) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
}

bool SignalStack::Use() noexcept
{
  if (ThreadHasSignalStack())
    return true;
  stack_t stack{};
  stack.ss_sp = mMemory.get();
  stack.ss_size = kSize;
  return sigaltstack(&stack, nullptr) == 0;
}

namespace {

// Each thread's own stack hangs on a thread key rather than a thread_local: in a library a host
// loads, the C library allocates a thread's thread-locals on its first touch and ends the process
// when that allocation fails.
void FreeThreadStack(void* stack) { delete static_cast<SignalStack*>(stack); }

pthread_key_t* ThreadStackKey() noexcept
{
  static pthread_key_t key;
  static const bool made = pthread_key_create(&key, FreeThreadStack) == 0;
  return made ? &key : nullptr;
}

} // namespace

void UseThreadSignalStack() noexcept
{
  pthread_key_t* key = ThreadStackKey();
  if (!key || pthread_getspecific(*key) || ThreadHasSignalStack())
    return;
  // Without memory the thread goes on without an alternate stack, as it would have before.
  auto* stack = new (std::nothrow) SignalStack(std::nothrow);
  if (!stack)
    return;
  if (!stack->Valid() || !stack->Use() || pthread_setspecific(*key, stack) != 0)
    delete stack;
}

bool ThreadHasSignalStack() noexcept
{
  stack_t current{};
  return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
}

} // namespace cv9::platform
