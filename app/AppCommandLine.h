// The standalone program's command line: "--no-io" opens no audio device and no MIDI port;
// "--screenshot PATH" writes a PNG of the window to PATH and quits (and implies "--no-io"). A
// "--screenshot" without a following word and any other word are ignored.
#pragma once

#include <string>
#include <vector>

namespace cv9 {

struct AppCommandLine {
  bool noIO = false;
  std::string screenshotPath;
};

AppCommandLine ParseAppCommandLine(const std::vector<std::string>& args);

} // namespace cv9
