// Instances of the effect types made on their own.
#include "fx/dsp/EffectFactory.h"

#include "fx/dsp/Arpeggiator.h"
#include "fx/dsp/Compressor.h"
#include "fx/dsp/Delay.h"
#include "fx/dsp/DigitalChorus.h"
#include "fx/dsp/Distortion.h"
#include "fx/dsp/EQ3Band.h"
#include "fx/dsp/EffectType.h"
#include "fx/dsp/Flanger.h"
#include "fx/dsp/Phaser.h"
#include "fx/dsp/PitchChorus.h"
#include "fx/dsp/Reverb.h"
#include "fx/dsp/StudioChorus.h"
#include "fx/dsp/SynthChorus.h"

namespace cv9::dsp {

std::unique_ptr<EffectBase> makeEffect(int type)
{
  // Only the low byte selects the type, so 0x103 makes a Digital Chorus.
  switch (type & 0xFF) {
  case kFxSynthChorus:
    return std::make_unique<SynthChorus>();
  case kFxStudioChorus:
    return std::make_unique<StudioChorus>();
  case kFxDigitalChorus:
    return std::make_unique<DigitalChorus>();
  case kFxDelay:
    return std::make_unique<Delay>();
  case kFxPhaser:
    return std::make_unique<Phaser>();
  case kFxFlanger:
    return std::make_unique<Flanger>();
  case kFxEQ:
    return std::make_unique<EQ3Band>();
  case kFxCompressor:
    return std::make_unique<Compressor>();
  case kFxDistortion:
    return std::make_unique<Distortion>();
  case kFxReverb:
    return std::make_unique<Reverb>();
  case kFxPitchChorus:
    return std::make_unique<PitchChorus>();
  case kFxArpeggiator:
    return std::make_unique<Arpeggiator>();
  // Off, 13–15 and any other byte give null, so the caller must check the result.
  default:
    return nullptr;
  }
}

// Seven types answer true: the four choruses, Delay, Flanger and Reverb.
bool holdsLines(int type)
{
  // The same masking as makeEffect keeps the two functions in agreement for any int.
  switch (type & 0xFF) {
  case kFxSynthChorus:
  case kFxStudioChorus:
  case kFxDigitalChorus:
  case kFxDelay:
  case kFxFlanger:
  case kFxReverb:
  case kFxPitchChorus:
    return true;
  default:
    return false;
  }
}

} // namespace cv9::dsp
