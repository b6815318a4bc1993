// cv9-bridge's command line: --manual-clock (time moves only with "advance"), --scale S (the
// display scale of the stand-in main window), and for tests --simulated-mks80 BANK (the plug-in's
// MIDI ports are in-process fake ports with a simulated MKS-80 on them that holds the bank BANK;
// --simulated-mks80-record FILE writes every message the unit received to FILE at the end).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cv9::bridge {

struct BridgeOptions {
  bool manualClock = false;
  double scale = 1.0;
  // A .syx file whose DAT messages the simulated MKS-80 holds; empty: the real MIDI ports.
  std::string simulatedMks80Bank;
  // Where the simulated unit's received messages are written as the bridge ends; empty: nowhere.
  std::string simulatedMks80Record;
  bool help = false;
};

inline constexpr const char* kBridgeUsage =
    "usage: cv9-bridge [--manual-clock] [--scale S] [--simulated-mks80 BANK [--simulated-mks80-record FILE]] [--help]\n"
    "  --manual-clock          time moves only with \"advance\" lines (otherwise a real 20 ms tick)\n"
    "  --scale S               display scale of the stand-in main window, 0.5 to 4 (default 1)\n"
    "  --simulated-mks80 BANK  for tests only: the plug-in's MIDI ports are in-process fake ports, none of\n"
    "                          the system's, with a simulated MKS-80 on \"MKS-80 In\" / \"MKS-80 Out\" that\n"
    "                          answers a bulk-dump request with the DAT messages of BANK (a .syx file);\n"
    "                          each of its report lines comes out as {\"kind\": \"mks80\", \"line\"}, and the\n"
    "                          line {\"kind\": \"mks80-load\"} starts a load on its panel (it sends RQF)\n"
    "  --simulated-mks80-record FILE  for tests only: every message the simulated MKS-80 received, written\n"
    "                          to FILE as the bridge ends";

// Nothing, with error set, for an unknown option or a bad value.
std::optional<BridgeOptions> ParseBridgeOptions(const std::vector<std::string>& args, std::string& error);

} // namespace cv9::bridge
