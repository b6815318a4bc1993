// An envelope's per-sample step and output over a lane type (Envelope::tick and skipTick).
#pragma once

#include "engine/LaneGroup.h"

namespace cv9::dsp::lanes {

// The envelope's stage step (Envelope::stepStage) for non-idle lanes; idle lanes keep everything.
template <class V>
struct EnvelopeLanes {
  V stage, level, peak, overshoot;
};

#define CV9_ENV_STEP(L, V, e, E)                                                                                       \
  [&]() {                                                                                                              \
    using M = typename V::Mask;                                                                                        \
    const V stage = L.ld(L.st.e##Stage);                                                                               \
    const V level = L.ld(L.st.e##Level);                                                                               \
    const V sus = L.ld(L.st.e##Sustain);                                                                               \
    const V damped = level * L.ld(L.st.e##DampCoefficient);                                                            \
    const V target = L.ld(L.st.e##AttackTarget);                                                                       \
    const V attacked = target - (target - level) * L.ld(L.st.e##AttackCoefficient);                                    \
    const V decayed = (level - sus) * L.ld(L.st.e##DecayCoefficient) + sus;                                            \
    const V released = level * L.ld(L.st.e##ReleaseCoefficient);                                                       \
    const M inDamp = stage == V(kDamp), inAttack = stage == V(kAttack), inDecay = stage == V(kDecay);                  \
    const M inSustain = stage == V(kSustain), inRelease = stage == V(kRelease);                                        \
    const M dampDone = inDamp & (damped <= V(0.02));                                                                   \
    const M attackDone = inAttack & (attacked >= V(1.0));                                                              \
    const M decayDone = inDecay & (decayed - sus < V(1e-5));                                                           \
    const M releaseDone = inRelease & (released < V(1e-5));                                                            \
    V newLevel = level;                                                                                                \
    newLevel = select(inDamp, damped, newLevel);                                                                       \
    newLevel = select(inAttack, select(attackDone, V(1.0), attacked), newLevel);                                       \
    newLevel = select(inDecay, select(decayDone, sus, decayed), newLevel);                                             \
    newLevel = select(inSustain, sus, newLevel);                                                                       \
    newLevel = select(inRelease, select(releaseDone, V(0.0), released), newLevel);                                     \
    V newStage = stage;                                                                                                \
    newStage = select(dampDone, V(kAttack), newStage);                                                                 \
    newStage = select(attackDone, V(kDecay), newStage);                                                                \
    newStage = select(decayDone, V(kSustain), newStage);                                                               \
    newStage = select(releaseDone, V(kIdle), newStage);                                                                \
    E.stage = newStage;                                                                                                \
    E.level = newLevel;                                                                                                \
    E.peak = select(dampDone, L.ld(L.st.e##PendingPeak), L.ld(L.st.e##Peak));                                          \
    E.overshoot = select(attackDone, L.ld(L.st.e##OvershootAmount), L.ld(L.st.e##Overshoot));                          \
    return !(stage == V(kIdle));                                                                                       \
  }()

// Envelope::tick's output after the step (computeOutput false: skipTick, only the overshoot decays).
template <class V>
inline V envelopeOutput(Lanes<V>& L, EnvelopeLanes<V>& e, typename V::Mask moving, const double* sustainField,
                        const double* overshootCoefficientField, bool shaped, bool computeOutput)
{
  V out = V(0.0);
  if (computeOutput) {
    V y = e.level;
    if (shaped) {
      const V sus = L.ld(sustainField);
      const auto reshape = (e.stage == V(kDecay)) & (sus < V(1.0));
      if (any(reshape)) {
        const V u = (e.level - sus) / (V(1.0) - sus);
        const V t = clampLike(u, V(0.0), V(1.0));
        const V shapedValue = tableAtFrom(kDecayShapeLanes, t, fineThenCoarseGuess(t));
        const V r = ((shapedValue - u) * vsqrt(maxLike(V(0.0), u)) + u) * (V(1.0) - sus) + sus;
        y = select(reshape, r, y);
      }
    }
    out = e.peak * y;
  }
  const auto on = moving & (e.overshoot > V(0.0));
  if (any(on)) {
    if (computeOutput) {
      const V pk = minLike(V(1.0), e.peak);
      out = select(on, out + pk * pk * e.overshoot, out);
    }
    V decayed = e.overshoot * L.ld(overshootCoefficientField);
    decayed = select(decayed < V(1e-4), V(0.0), decayed);
    e.overshoot = select(on, decayed, e.overshoot);
  }
  return select(moving, out, V(0.0));
}

} // namespace cv9::dsp::lanes
