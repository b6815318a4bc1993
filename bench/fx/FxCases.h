// What the effect benchmarks share: each effect's cases, the typical and heavy chains, and the
// noise they run on.
#pragma once

#include <vector>

namespace cv9::bench {

struct FxSetting {
  int index;
  double value;
};

// One effect in one mode: its type and the values set on it.
struct FxCase {
  const char* name;
  const char* mode;
  int type;
  std::vector<FxSetting> settings;
};

const std::vector<FxCase>& FxCases();
// The settings of a case (empty for an unknown one).
const std::vector<FxSetting>& FxSettingsOf(const char* name, const char* mode);

// The five slots of a chain, in order.
struct FxChainSlot {
  int type;
  std::vector<FxSetting> settings;
};
// Compressor (Clean), Distortion (Overdrive), Digital Chorus (2 voices), Delay, Reverb (Hall).
std::vector<FxChainSlot> TypicalFxChain();
// FET Compressor, 4-voice Digital Chorus, 12-pole Phaser, Pitch Chorus, Reverb (Hall).
std::vector<FxChainSlot> HeavyFxChain();

// Uniform noise in -0.5..0.5.
std::vector<double> FxNoiseBlock(unsigned seed, int frames);

} // namespace cv9::bench
