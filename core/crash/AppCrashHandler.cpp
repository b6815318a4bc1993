// Linux fatal-error handlers: fatal signals on an alternate stack, std::terminate, SIGABRT and the
// pure-call hook, all ending in one dump writer that runs at most once per process.
#include "core/crash/AppCrashHandler.h"

#include "io/Logger.h"
#include "platform/Folders.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace cv9 {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// How long a crashing thread waits for the logger's mutex before it writes the line to stderr.
constexpr std::chrono::milliseconds kLoggerWait{250};

// 0 until the first fatal condition claims the dump writer; never reset.
std::atomic<unsigned char> gFired{0};
// Set once by Install and never freed: the handlers must not allocate, and may run during exit.
std::atomic<const char*> gDumpPath{nullptr};
std::atomic<bool> gPureCallHooked{false};

// The stack the fatal-signal handler runs on, so that a stack overflow can still be reported.
alignas(16) unsigned char gAltStack[128 * 1024];

// Fixed-size text built without allocation or printf, for use inside signal handlers; anything
// beyond N - 1 characters is cut.
template <std::size_t N>
class FixedText {
public:
  FixedText& operator<<(const char* s)
  {
    for (; s && *s && mLen + 1 < N; ++s)
      mText[mLen++] = *s;
    mText[mLen] = '\0';
    return *this;
  }

  // At least minDigits digits, upper-case when asked.
  FixedText& Hex(unsigned long long value, int minDigits, bool upper)
  {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[20];
    int n = 0;
    do {
      reversed[n++] = digits[value & 0xF];
      value >>= 4;
    } while (value != 0 || n < minDigits);
    return AppendReversed(reversed, n);
  }

  FixedText& Decimal(int value)
  {
    unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    if (value < 0)
      *this << "-";
    char reversed[12];
    int n = 0;
    do {
      reversed[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    return AppendReversed(reversed, n);
  }

  // As printf's %p prints it here.
  FixedText& Pointer(const void* p)
  {
    if (!p)
      return *this << "(nil)";
    *this << "0x";
    return Hex(reinterpret_cast<std::uintptr_t>(p), 1, false);
  }

  const char* c_str() const { return mText; }
  std::size_t size() const { return mLen; }

private:
  FixedText& AppendReversed(const char* reversed, int n)
  {
    char forward[2] = {0, 0};
    while (n > 0) {
      forward[0] = reversed[--n];
      *this << forward;
    }
    return *this;
  }

  char mText[N] = {};
  std::size_t mLen = 0;
};

using Message = FixedText<AppCrashHandler::kMaxMessage + 1>;

void WriteAll(int fd, const char* data, std::size_t size)
{
  for (std::size_t done = 0; done < size;) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return;
    done += static_cast<std::size_t>(w);
  }
}

const char* SignalName(int signal)
{
  switch (signal) {
  case SIGSEGV:
    return "SIGSEGV";
  case SIGBUS:
    return "SIGBUS";
  case SIGILL:
    return "SIGILL";
  case SIGFPE:
    return "SIGFPE";
  case SIGABRT:
    return "SIGABRT";
  default:
    return nullptr;
  }
}

// The faulting address; none for a signal sent by a process (kill, raise), whose si_addr holds
// other fields.
const void* FaultAddress(const siginfo_t& info) { return info.si_code > 0 ? info.si_addr : nullptr; }

void WriteDumpFile(const char* path, const char* reason, const siginfo_t* signal)
{
  if (!path || !*path)
    return;
  // The temporary folder may be shared with other users: never write through a planted link.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return;
  FixedText<1024> head;
  head << "Corvel-9 crash dump\nreason: " << reason << "\n";
  if (signal) {
    const char* name = SignalName(signal->si_signo);
    head << "signal: " << (name ? name : "?") << " (";
    head.Decimal(signal->si_signo) << ")\ncode: 0x";
    head.Hex(static_cast<unsigned int>(signal->si_code), 8, true) << "\naddress: ";
    head.Pointer(FaultAddress(*signal)) << "\n";
  }
  head << "backtrace:\n";
  WriteAll(fd, head.c_str(), head.size());
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, fd);
  ::close(fd);
}

// Ends the process with the default action of the signal: the raised copy stays blocked until
// the handler returns, and a hardware fault would also repeat on return.
void RestoreDefaultAndRaise(int signal)
{
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  raise(signal);
}

void InstallSignal(int signal, void (*handler)(int, siginfo_t*, void*))
{
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void InstallSignal(int signal, void (*handler)(int))
{
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

} // namespace

bool AppCrashHandler::Install()
{
  static std::once_flag once;
  bool installedNow = false;
  std::call_once(once, [&] {
    const std::string path = platform::TempFilePath(kDumpFileName).string();
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    gDumpPath.store(copy, std::memory_order_release);

    // The first backtrace() loads the unwinder library, which allocates: do it here, not in a
    // handler.
    void* frame[1];
    backtrace(frame, 1);

    // The alternate stack serves the installing thread (the program's main thread).
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    sigaltstack(&stack, nullptr);
    for (int signal : kFatalSignals)
      InstallSignal(signal, &AppCrashHandler::OnFatalSignal);
    std::set_terminate(&AppCrashHandler::OnTerminate);
    InstallSignal(SIGABRT, &AppCrashHandler::OnAbortSignal);
    gPureCallHooked.store(true, std::memory_order_release);
    installedNow = true;
  });
  return installedNow;
}

const char* AppCrashHandler::DumpPath()
{
  const char* path = gDumpPath.load(std::memory_order_acquire);
  return path ? path : "";
}

void AppCrashHandler::WriteCrashDump(const char* message, const siginfo_t* signal)
{
  unsigned char expected = 0;
  if (!gFired.compare_exchange_strong(expected, 1))
    return;
  Message reason;
  reason << message;
  const char* path = DumpPath();
  WriteDumpFile(path, reason.c_str(), signal);

  FixedText<Logger::kMaxMessage + 1> line;
  line << "FATAL: " << reason.c_str() << " (dump: " << path << ")";
  if (!Logger::Instance().TryLogLine(line.c_str(), kLoggerWait)) {
    WriteAll(STDERR_FILENO, line.c_str(), line.size());
    WriteAll(STDERR_FILENO, "\n", 1);
  }
}

void AppCrashHandler::OnFatalSignal(int signal, siginfo_t* info, void* /*context*/)
{
  Message message;
  message << "unhandled ";
  if (const char* name = SignalName(signal))
    message << name;
  else
    message.Decimal(signal);
  message << " code=0x";
  message.Hex(info ? static_cast<unsigned int>(info->si_code) : 0u, 8, true) << " addr=";
  message.Pointer(info ? FaultAddress(*info) : nullptr);
  WriteCrashDump(message.c_str(), info);
  RestoreDefaultAndRaise(signal);
}

void AppCrashHandler::OnTerminate()
{
  Message message;
  if (std::exception_ptr active = std::current_exception()) {
    try {
      std::rethrow_exception(active);
    } catch (const std::exception& e) {
      FixedText<kExceptionTextSize> what;
      what << e.what();
      message << "std::terminate — uncaught exception: " << what.c_str();
    } catch (...) {
      message << "std::terminate — uncaught non-std exception";
    }
  } else {
    message << "std::terminate (no active exception)";
  }
  WriteCrashDump(message.c_str());
  std::abort();
}

void AppCrashHandler::OnAbortSignal(int signal)
{
  WriteCrashDump("abort() called (SIGABRT)");
  RestoreDefaultAndRaise(signal);
}

void AppCrashHandler::OnInvalidParameter()
{
  WriteCrashDump("CRT invalid parameter detected");
  std::abort();
}

void AppCrashHandler::OnPureCall()
{
  WriteCrashDump("pure virtual function call");
  std::abort();
}

} // namespace cv9

// Replaces the C++ run-time's handler for a call through a pure virtual slot (a virtual call
// from a constructor or destructor, or through a destroyed object). Before Install it does what
// the run-time does.
extern "C" [[noreturn]] void __cxa_pure_virtual()
{
  if (cv9::gPureCallHooked.load(std::memory_order_acquire))
    cv9::AppCrashHandler::OnPureCall();
  static const char kText[] = "pure virtual method called\n";
  cv9::WriteAll(STDERR_FILENO, kText, sizeof kText - 1);
  std::terminate();
}
