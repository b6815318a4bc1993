// Left and right as the two lanes of one vector, for effects whose channels run the same
// recurrence: each lane computes exactly what the scalar code computes for its channel.
#pragma once

#include "dsp/FastTanh.h"

namespace cv9::dsp::fx {

using cv9::dsp::fastTanh; // the scalar form, beside the pair form below

using Pair = double __attribute__((vector_size(16)));
using PairMask = long __attribute__((vector_size(16)));

inline Pair pairOf(double left, double right) { return Pair{left, right}; }

inline Pair splat(double v) { return Pair{v, v}; }

inline Pair select(PairMask mask, Pair yes, Pair no) { return mask ? yes : no; }

// fastTanh lane by lane: the same rational and the same order of operations.
inline Pair fastTanh(Pair x) { return select(x > 9.2, splat(1.0), select(x < -9.2, splat(-1.0), fastTanhRational(x))); }

} // namespace cv9::dsp::fx
