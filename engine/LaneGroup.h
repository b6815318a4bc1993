// A lane group's fields as vectors (loaded from the lane state at the group's offset, stored back
// for the lanes that rendered), with the small helpers the voice kernel's parts share.
#pragma once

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

// Every field of the lane state for one group of lanes.
template <class V>
struct LaneFields {
  using M = typename V::Mask;
#define CV9_LANE_FIELD(name) V name;
  CV9_VOICE_LANE_FIELDS(CV9_LANE_FIELD)
#undef CV9_LANE_FIELD

  void load(const VoiceLaneState& st, int first)
  {
#define CV9_LANE_LOAD(name) name = V::load(st.name + first);
    CV9_VOICE_LANE_FIELDS(CV9_LANE_LOAD)
#undef CV9_LANE_LOAD
  }

  // Stores the lanes of mask; the others keep what the state holds.
  void store(VoiceLaneState& st, int first, M mask) const
  {
#define CV9_LANE_STORE(name) select(mask, name, V::load(st.name + first)).store(st.name + first);
    CV9_VOICE_LANE_FIELDS(CV9_LANE_STORE)
#undef CV9_LANE_STORE
  }
};

// The voice's curves as lane tables.
inline constexpr LaneTable kDecayShapeLanes = makeLaneTable(kDecayShapePoints);
inline constexpr LaneTable kVcfEnvLevelLanes = makeLaneTable(kVcfEnvLevelPoints);
inline constexpr LaneTable kVcfEnvAttackLanes = makeLaneTable(kVcfEnvAttackPoints);
inline constexpr LaneTable kVcaAttackLanes = makeLaneTable(kVcaAttackPoints);
inline constexpr LaneTable kVcaReleaseLanes = makeLaneTable(kVcaReleasePoints);
inline constexpr LaneTable kXModDepthLanes = makeLaneTable(kXModDepthPoints);
inline constexpr LaneTable kEnvSustainInverseLanes = makeInverseLaneTable(kEnvSustainPoints);

// The voice's one-pole smoother step (lands exactly on its target).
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

// The filter contour's level curve on an envelope output.
template <class V>
inline V vcfLevelCurve(V v)
{
  return tableAt(kVcfEnvLevelLanes, clampLike(v, V(0.0), V(2.264)));
}

// The decay reshaping curve (Envelope::decayShape).
template <class V>
inline V decayShape(V u)
{
  const V t = clampLike(u, V(0.0), V(1.0));
  return tableAtFrom(kDecayShapeLanes, t, fineThenCoarseGuess(t));
}

} // namespace cv9::dsp::lanes
