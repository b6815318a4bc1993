// The lane group a vector kernel renders (the lane state at one group's offset), with the small
// helpers and voice curves the kernel's parts share.
#pragma once

#include "dsp/FastTanh.h"
#include "engine/LaneCurves.h"
#include "engine/LaneMath.h"
#include "engine/VoiceLaneState.h"
#include "engine/VoiceTables.h"

namespace cv9::dsp::lanes {

using namespace cv9::dsp::lanemath;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kInverseTanh1 = 1.3130352854993315;

// Stages as the envelope numbers them.
constexpr double kIdle = 0.0, kDamp = 1.0, kAttack = 2.0, kDecay = 3.0, kSustain = 4.0, kRelease = 5.0;

// One lane group: the lane state read at offset first, the sample's inputs, and the lanes that met a
// case left to the plain voice.
template <class V>
struct Lanes {
  using M = typename V::Mask;
  VoiceLaneState& st;
  const VoiceLaneInputs& in;
  int first;
  M needScalar;
  bool storeAll = false;

  V ld(const double* field) const { return V::load(field + first); }
};

// smoothstep (Smoothstep.h) with the same operations.
template <class V>
inline V smoothstepLike(V x)
{
  x = clampLike(x, V(0.0), V(1.0));
  return x * x * (V(3.0) - V(2.0) * x);
}

// fastTanh (FastTanh.h) with the same operations.
template <class V>
inline V fastTanhLanes(V x)
{
  return select(x > V(9.2), V(1.0), select(x < V(-9.2), V(-1.0), fastTanhRational(x)));
}

// The voice's curves as lane tables.
inline constexpr LaneTable kDecayShapeLanes = makeLaneTable(kDecayShapePoints);
inline constexpr LaneTable kVcfEnvLevelLanes = makeLaneTable(kVcfEnvLevelPoints);
inline constexpr LaneTable kVcfEnvAttackLanes = makeLaneTable(kVcfEnvAttackPoints);
inline constexpr LaneTable kVcaAttackLanes = makeLaneTable(kVcaAttackPoints);
inline constexpr LaneTable kVcaReleaseLanes = makeLaneTable(kVcaReleasePoints);

// Stores a lane group's new state. Lanes outside mask keep theirs, unless every lane may be
// written (no lane was left to the plain voice: a lane without a live voice holds nothing).
template <class V>
inline void commit(Lanes<V>& L, double* field, V value, typename V::Mask mask)
{
  if (L.storeAll)
    value.store(field + L.first);
  else
    select(mask, value, L.ld(field)).store(field + L.first);
}

// Smoother::step with the same operations.
template <class V>
inline V smootherStep(V current, V target, V coefficient)
{
  const V moved = current + (target - current) * coefficient;
  const V t = select(target < V(0.0), -target, target);
  const V d = target - moved;
  const V ad = select(d < V(0.0), -d, d);
  const V landed = select(ad <= (t + V(1.0)) * V(1e-9), target, moved);
  return select(target - current == V(0.0), target, landed);
}

} // namespace cv9::dsp::lanes
