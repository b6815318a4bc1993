// Parsing cv9-bridge's options.
#include "tools/bridge/BridgeOptions.h"

#include <cmath>

#include "platform/CLocale.h"

namespace cv9::bridge {

// Walks the arguments once, left to right; an option that takes a value consumes the next argument
// by advancing i. The first problem sets error and ends the parse. An option given twice keeps its
// last value.
std::optional<BridgeOptions> ParseBridgeOptions(const std::vector<std::string>& args, std::string& error)
{
  BridgeOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--manual-clock") {
      options.manualClock = true;
    } else if (a == "--scale") {
      if (i + 1 >= args.size()) {
        error = "--scale needs a value";
        return std::nullopt;
      }
      const std::string& text = args[++i];
      const char* end = nullptr;
      const double s = platform::ParseDoubleC(text.c_str(), &end);
      // Empty text is rejected explicitly. Trailing characters are rejected too: for "1.5x", end
      // stops at 'x'. So are NaN and infinity, and anything outside 0.5 to 4 inclusive.
      if (text.empty() || *end != '\0' || !std::isfinite(s) || s < 0.5 || s > 4.0) {
        error = "bad --scale value '" + text + "' (a number from 0.5 to 4)";
        return std::nullopt;
      }
      options.scale = s;
    } else if (a == "--simulated-mks80" || a == "--simulated-mks80-record") {
      // An empty next argument counts as missing. Any other next argument, even one starting with
      // "--", is taken as the file name.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = a + (a == "--simulated-mks80" ? " needs a bank file" : " needs a file");
        return std::nullopt;
      }
      (a == "--simulated-mks80" ? options.simulatedMks80Bank : options.simulatedMks80Record) = args[++i];
    } else if (a == "--help") {
      options.help = true;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // This is checked after the loop, so the two file options may come in either order.
  if (!options.simulatedMks80Record.empty() && options.simulatedMks80Bank.empty()) {
    error = "--simulated-mks80-record needs --simulated-mks80";
    return std::nullopt;
  }
  return options;
}

} // namespace cv9::bridge
