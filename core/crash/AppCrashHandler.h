// Fatal-error handling of the standalone programs: every way the process can die of an error
// ends in one dump writer that leaves a text crash dump and one "FATAL" line in the log.
#pragma once

#include <cstddef>

#include <signal.h>

namespace cv9 {

// Process-wide; no per-instance state. The plug-in builds install nothing.
class AppCrashHandler {
public:
  static constexpr const char* kDumpFileName = "corvel9-crash.dmp";
  // Longest text of the reason in the "FATAL" line; longer ones are cut.
  static constexpr std::size_t kMaxMessage = 511;
  // Buffer for an exception's what() text, terminator included.
  static constexpr std::size_t kExceptionTextSize = 256;

  // Once per process: fixes the dump path (TempFilePath of kDumpFileName, so later changes of
  // the temporary-folder variables do not move it), then installs, in this order, the
  // fatal-signal handler on its own stack (SIGSEGV, SIGBUS, SIGILL, SIGFPE), the terminate
  // handler, the SIGABRT handler and the pure-call hook. True only for the call that installed
  // them, so the caller logs "AppCrashHandler installed (v%s, dump: %s)" once per process.
  static bool Install();

  // The dump path fixed by Install; "" before.
  static const char* DumpPath();

  // Runs at most once per process (later calls return at once): writes the text dump (reason,
  // the signal and fault address when `signal` is given, a backtrace) to DumpPath(), then the
  // line "FATAL: <message> (dump: <path>)", also when no dump could be written. The line goes to
  // the log when its mutex comes free within a bounded wait and the log is open, else to stderr.
  // Safe inside a signal handler.
  static void WriteCrashDump(const char* message, const siginfo_t* signal = nullptr);

  // The entry points. The fatal-signal handler stands in for an unhandled-exception filter:
  // "unhandled <signal name> code=0x<si_code> addr=<fault address>". Each one ends the process:
  // the signal handlers re-raise their signal with the default action, the others call abort(),
  // whose SIGABRT then finds the dump written and adds nothing.
  static void OnFatalSignal(int signal, siginfo_t* info, void* context);
  [[noreturn]] static void OnTerminate();
  static void OnAbortSignal(int signal);
  // Linux has no run-time library hook for invalid arguments; kept so that code which detects
  // one can end the process the same way.
  [[noreturn]] static void OnInvalidParameter();
  [[noreturn]] static void OnPureCall();
};

} // namespace cv9
