// Numbering of the slot effect types, the value of a slot's "FX %d Type" parameter.
#pragma once

#include <cstdint>

namespace cv9::dsp {

enum EffectType : uint8_t {
  kFxOff = 0,
  kFxSynthChorus = 1,
  kFxStudioChorus = 2,
  kFxDigitalChorus = 3,
  kFxDelay = 4,
  kFxPhaser = 5,
  kFxFlanger = 6,
  kFxEQ = 7,
  kFxCompressor = 8,
  kFxDistortion = 9,
  kFxReverb = 10,
  kFxPitchChorus = 11,
  kFxArpeggiator = 12,
  // 13..15 are reserved and behave as Off.
};

inline constexpr int kFxTypeCount = 13;

} // namespace cv9::dsp
