// Instances of the effect types made on their own: the slots make the types that hold delay lines
// this way, off the audio thread and only while a slot holds the type.
#pragma once

#include "fx/dsp/EffectBase.h"

#include <memory>

namespace cv9::dsp {

// A new instance of the type (low eight bits looked at), not yet prepared; null for Off and the
// reserved types.
std::unique_ptr<EffectBase> makeEffect(int type);

// Whether the type's instance holds delay lines (from 64 KB to about 8 MB), so that a slot makes
// it only while it holds the type; the others are a few hundred bytes and always there.
bool holdsLines(int type);

} // namespace cv9::dsp
