// The standalone program from start to end: the single-instance rule, the display, the command
// line, the host with its devices and the plug-in, the main window and the main loop. Exit codes:
// 0 normal end (also a second start, and SIGTERM, SIGINT or SIGHUP at any moment), 1 set-up
// failed or no display, 3 "--screenshot" given and the PNG not written.
//
// Loading the libraries of the program (GTK, WebKitGTK, the plug-in) takes a noticeable time, the
// more so on a busy machine, and a quit signal meanwhile would end the process by its default
// action. So the executable of each edition is a small one that blocks the quit signals first and
// then starts the program (build/app/<edition>-program), which takes them once its handlers
// are in place: one that came meanwhile ends it at once with 0.
#pragma once

namespace cv9 {

int RunStandalone(int argc, char** argv, bool fxEdition);

} // namespace cv9
