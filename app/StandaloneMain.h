// The standalone program from start to end: the single-instance rule, the display, the command
// line, the host with its devices and the plug-in, the main window and the main loop. Exit codes:
// 0 normal end (also a second start, and SIGTERM, SIGINT or SIGHUP at any moment), 1 set-up
// failed or no display, 3 "--screenshot" given and the PNG not written.
//
// Loading the libraries of the program (GTK, WebKitGTK, the plug-in) takes a noticeable time, the
// more so on a busy machine, and a quit signal meanwhile would end the process by its default
// action. So the program of each edition is a small executable that notes the quit signals first
// and then loads the library that holds everything else and runs its entry.
#pragma once

#include <csignal>

namespace cv9 {

// `quitSignal` (may be null) is non-zero when a quit signal arrived before the program's own
// handlers were installed: the program then ends at once with 0.
int RunStandalone(int argc, char** argv, bool fxEdition, const volatile std::sig_atomic_t* quitSignal);

// The library's entry, an unmangled name the executable looks up.
using StandaloneEntry = int (*)(int argc, char** argv, const volatile std::sig_atomic_t* quitSignal);
inline constexpr const char* kStandaloneEntryName = "cv9_run_standalone";

} // namespace cv9
