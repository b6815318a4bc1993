// The standalone program from start to end: the single-instance rule, the display, the command
// line, the host with its devices and the plug-in, the main window and the main loop. Exit codes:
// 0 normal end (also a second start), 1 set-up failed or no display, 3 "--screenshot" given and
// the PNG not written.
#pragma once

namespace cv9 {

int RunStandalone(int argc, char** argv, bool fxEdition);

} // namespace cv9
