// cv9-bridge's command line: --manual-clock (time moves only with "advance") and --scale S (the
// display scale of the stand-in main window).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cv9::bridge {

struct BridgeOptions {
  bool manualClock = false;
  double scale = 1.0;
};

inline constexpr const char* kBridgeUsage = "usage: cv9-bridge [--manual-clock] [--scale S]   (S from 0.5 to 4)";

// Nothing, with error set, for an unknown option or a bad value.
std::optional<BridgeOptions> ParseBridgeOptions(const std::vector<std::string>& args, std::string& error);

} // namespace cv9::bridge
