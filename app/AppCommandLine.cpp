// The two options of the standalone program.
#include "app/AppCommandLine.h"

namespace cv9 {

AppCommandLine ParseAppCommandLine(const std::vector<std::string>& args)
{
  AppCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screenshot") {
      // The word after "--screenshot" is always taken as its path, even "--no-io"; a repeated
      // "--screenshot" keeps the last path.
      if (i + 1 < args.size())
        line.screenshotPath = args[++i];
    } else if (args[i] == "--no-io") {
      line.noIO = true;
    }
  }
  if (!line.screenshotPath.empty())
    line.noIO = true;
  return line;
}

} // namespace cv9
