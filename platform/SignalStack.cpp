// Alternate signal stacks through sigaltstack.
#include "platform/SignalStack.h"

#include <signal.h>

namespace cv9::platform {

SignalStack::SignalStack() : mMemory(new unsigned char[kSize]) {}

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

void UseThreadSignalStack()
{
  thread_local bool asked = false;
  if (asked)
    return;
  asked = true;
  if (ThreadHasSignalStack())
    return;
  thread_local SignalStack stack;
  stack.Use();
}

bool ThreadHasSignalStack() noexcept
{
  stack_t current{};
  return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
}

} // namespace cv9::platform
