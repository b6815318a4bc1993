// An envelope's per-sample step, stage changes and output over a lane type (Envelope::tick).
#pragma once

#include "engine/LaneGroup.h"

#include <cmath>
#include <limits>

namespace cv9::dsp::lanes {

// The damp stage ends at or below 0.02: below the next double up.
inline const double kDampEnd = std::nextafter(0.02, 1.0);

// One envelope's fields in a lane group, with its stage's step: each sample the level moves to
// centre + (level - centre) * coefficient (the stage's own recurrence, operation for operation),
// and the stage ends where level - centre falls below lo or the level reaches hi.
template <class V>
struct EnvelopeLanes {
  using M = typename V::Mask;
  V& stage;
  V& level;
  V& peak;
  V& overshoot;
  V& pendingPeak;
  V& dampCoefficient;
  V& attackTarget;
  V& attackCoefficient;
  V& decayCoefficient;
  V& releaseCoefficient;
  V& sustain;
  V& overshootAmount;
  V& overshootCoefficient;
  V centre = V(0.0), coefficient = V(1.0), lo = V(0.0), hi = V(0.0);

  void deriveStep()
  {
    const double inf = std::numeric_limits<double>::infinity();
    const M damp = stage == V(kDamp), attack = stage == V(kAttack), decay = stage == V(kDecay);
    const M sustained = stage == V(kSustain), release = stage == V(kRelease);
    centre = select(attack, attackTarget, select(decay | sustained, sustain, V(0.0)));
    coefficient = select(damp, dampCoefficient,
                         select(attack, attackCoefficient,
                                select(decay, decayCoefficient,
                                       select(sustained, V(0.0), select(release, releaseCoefficient, V(1.0))))));
    lo = select(damp, V(kDampEnd), select(decay | release, V(1e-5), V(-inf)));
    hi = select(attack, V(1.0), V(inf));
  }

  // One sample's level; returns the lanes whose stage ends with it.
  M step()
  {
    level = centre + (level - centre) * coefficient;
    return ((level - centre) < lo) | (level >= hi);
  }

  // The lanes whose stage ends with the next sample.
  M endsNext() const
  {
    const V next = centre + (level - centre) * coefficient;
    return ((next - centre) < lo) | (next >= hi);
  }

  // The stage changes of the lanes in done.
  void finishStages(M done)
  {
    const M dampDone = done & (stage == V(kDamp));
    const M attackDone = done & (stage == V(kAttack));
    const M decayDone = done & (stage == V(kDecay));
    const M releaseDone = done & (stage == V(kRelease));
    peak = select(dampDone, pendingPeak, peak);
    level = select(attackDone, V(1.0), select(decayDone, sustain, select(releaseDone, V(0.0), level)));
    overshoot = select(attackDone, overshootAmount, overshoot);
    stage = select(dampDone, V(kAttack),
                   select(attackDone, V(kDecay), select(decayDone, V(kSustain), select(releaseDone, V(kIdle), stage))));
    deriveStep();
  }

  // The overshoot's decay after a sample of the lanes that moved; returns the value that sample's
  // output adds (0 where there is none).
  V decayOvershoot(M moving)
  {
    const M on = moving & (overshoot > V(0.0));
    if (!any(on))
      return V(0.0);
    const V used = select(on, overshoot, V(0.0));
    V next = overshoot * overshootCoefficient;
    next = select(next < V(1e-4), V(0.0), next);
    overshoot = select(on, next, overshoot);
    return used;
  }

  // The output for a level and stage (shaped: the decay reshaping of the filter copies) with the
  // overshoot the sample adds.
  V output(V atLevel, V atStage, V overshootUsed, bool shaped) const
  {
    V y = atLevel;
    if (shaped) {
      const M reshape = (atStage == V(kDecay)) & (sustain < V(1.0));
      if (any(reshape)) {
        const V u = (atLevel - sustain) / (V(1.0) - sustain);
        const V r = ((decayShape(u) - u) * vsqrt(maxLike(V(0.0), u)) + u) * (V(1.0) - sustain) + sustain;
        y = select(reshape, r, y);
      }
    }
    const V out = peak * y;
    const V pk = minLike(V(1.0), peak);
    return select(overshootUsed > V(0.0), out + pk * pk * overshootUsed, out);
  }
};

#define CV9_ENVELOPE_LANES(f, e)                                                                                       \
  EnvelopeLanes<V>                                                                                                     \
  {                                                                                                                    \
    f.e##Stage, f.e##Level, f.e##Peak, f.e##Overshoot, f.e##PendingPeak, f.e##DampCoefficient, f.e##AttackTarget,      \
        f.e##AttackCoefficient, f.e##DecayCoefficient, f.e##ReleaseCoefficient, f.e##Sustain, f.e##OvershootAmount,    \
        f.e##OvershootCoefficient                                                                                      \
  }

} // namespace cv9::dsp::lanes
