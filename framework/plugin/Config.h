// The build-time configuration a plug-in hands to its framework base: one set of values per
// edition, the same in every format.
#pragma once

#include <string>

namespace iplug {

enum EPlugType { kPlugTypeEffect = 0, kPlugTypeInstrument = 1 };

// A four-character code such as "Crv9" as the 32-bit number hosts expect (first character in the
// top byte). Spelled as a string so that no multi-character literal is needed.
constexpr int MakeFourCC(const char (&code)[5])
{
  return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24) |
                          (static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16) |
                          (static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8) |
                          static_cast<unsigned>(static_cast<unsigned char>(code[3])));
}

struct Config {
  int nParams = 0;
  int nPresets = 1;
  // "<inputs>-<outputs>", e.g. "0-2" (no input, stereo output) or "2-2".
  std::string channelIOStr = "0-2";
  std::string pluginName;
  std::string productName;
  std::string mfrName;
  // 0xMMMMmmpp: major in the upper 16 bits, then minor and patch bytes.
  int vendorVersion = 0;
  int uniqueID = 0;
  int mfrID = 0;
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  // Kept for completeness; state always passes through SerializeState / UnserializeState.
  bool plugDoesChunks = false;
  EPlugType plugType = kPlugTypeEffect;
  bool plugHasUI = false;
  int editorWidth = 0;
  int editorHeight = 0;
  int minWidth = 0;
  int maxWidth = 0;
  int minHeight = 0;
  int maxHeight = 0;
  bool hostResize = false;
  std::string bundleID;
  std::string appGroupID;
};

} // namespace iplug
