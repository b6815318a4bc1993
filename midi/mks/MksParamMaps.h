// The three tables between MKS-80 parameter numbers and instrument parameter indexes.
#pragma once

#include <array>

#include "params/ParamIndex.h"
#include "midi/mks/MksTypes.h"

namespace cv9::mks {

constexpr int kToneMapSize = 48;
constexpr int kPatchMapSize = 15;
constexpr int kLevel40MapSize = 5;

// Tone parameters 0..47, as indexes of the upper tone; the lower tone adds kToneBlockSize (49).
extern const std::array<ParamMapEntry, kToneMapSize> kToneMap;
// Patch parameters 0..14 of group 1; group 2 moves the rows of the upper patch settings (6..16) to
// the lower ones (170..180); key mode, split point and balance are shared. Row 3 has no parameter.
extern const std::array<ParamMapEntry, kPatchMapSize> kPatchMap;
// The five patch-level values that only IPR level 0x40 carries.
extern const std::array<ParamMapEntry, kLevel40MapSize> kLevel40Map;

// The parameter a kToneMap row's index stands for in group 1 (upper) or 2 (lower).
constexpr int toneIndexInGroup(int upperIndex, int group)
{
  return upperIndex < 0 || group != 2 ? upperIndex : upperIndex + (kLowerToneBase - kUpperToneBase);
}

// The parameter a kPatchMap row's index stands for in group 1 or 2.
constexpr int patchIndexInGroup(int index, int group)
{
  const bool perTone = index >= kUpperPatchBase && index < kUpperPatchBase + kPatchBlockSize;
  return perTone && group == 2 ? index + (kLowerPatchBase - kUpperPatchBase) : index;
}

} // namespace cv9::mks
