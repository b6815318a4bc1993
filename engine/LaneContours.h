// The voice's two envelope contours over a lane type: the filter contour (attack, level and release
// curves with the retrigger floor, the 4 ms bridge after the attack and the scaled release) and
// the amplifier contour (attack curve with its resume on retrigger, decay reshaping, release curve).
#pragma once

#include "engine/LaneGroup.h"

namespace cv9::dsp::lanes {

// Stage codes of the filter contour: 1 attack, 2 decay, 3 release, 0 otherwise.
template <class V>
inline V contourCode(V stage)
{
  return select(stage == V(kAttack), V(1.0),
                select(stage == V(kDecay), V(2.0), select(stage == V(kRelease), V(3.0), V(0.0))));
}

// The filter contour's state in a lane group.
template <class V>
struct FilterContourLanes {
  using M = typename V::Mask;
  V& lastShaped;
  V& lastInput;
  V& lastCode;
  V& releaseScale;
  V& decayOffset;
  V& decayOffsetFactor;
  V& floorOn;
  V& floor;
  V& retrigger;

  // The contour at envelope output v in stage code, with the decay offset that sample adds.
  V value(V code, V v, V offset) const
  {
    const M attack = code == V(1.0), decay = code == V(2.0), release = code == V(3.0);
    const M beyondAttack = !attack;
    V level = V(0.0);
    if (any(beyondAttack))
      level = vcfLevelCurve(v);
    V attackValue = V(0.0);
    if (any(attack)) {
      attackValue = tableAt(kVcfEnvAttackLanes, clampLike(v, V(0.0), V(1.0)));
      attackValue = select(floorOn != V(0.0), maxLike(attackValue, floor), attackValue);
    }
    return select(attack, attackValue, select(decay, level + offset, select(release, level * releaseScale, level)));
  }

  // What a change of stage code does on the lanes of mask, at the sample whose envelope output is v
  // (previousShaped: the contour of the sample before).
  void changeCode(M mask, V code, V v, V previousShaped)
  {
    const V previous = lastCode;
    const M attack = mask & (code == V(1.0)), decay = mask & (code == V(2.0));
    const M release = mask & (code == V(3.0)), other = mask & (code == V(0.0));
    // Attack after a retrigger: the contour never falls below where the previous note left it.
    const M floorNow = attack & (previous != V(1.0)) & (retrigger != V(0.0));
    floorOn = select(floorNow, V(1.0), floorOn);
    floor = select(floorNow, previousShaped, floor);
    retrigger = select(floorNow, V(0.0), retrigger);
    V c = V(0.0);
    if (any(decay | release))
      c = vcfLevelCurve(v);
    // Decay after the attack: the change of curve is bridged by an offset that fades (4 ms).
    decayOffset = select(decay & (previous == V(1.0)), previousShaped - c, decayOffset);
    // Release: continues from the contour where the release starts during the attack.
    const M scaled = release & (previous == V(1.0)) & (c > V(1e-9));
    releaseScale = select(release & (previous != V(3.0)), select(scaled, previousShaped / c, V(1.0)), releaseScale);
    decayOffset = select(attack | release | other, V(0.0), decayOffset);
    floorOn = select(decay | release | other, V(0.0), floorOn);
    lastCode = select(mask, code, lastCode);
  }

  // One sample of the decay offset's fade on the lanes in decay; returns the offset that sample adds.
  V fadeOffset(M decaying)
  {
    const V used = decayOffset;
    if (any(decaying & (decayOffset != V(0.0)))) {
      V next = decayOffset * decayOffsetFactor;
      next = select(vabs(next) < V(1e-6), V(0.0), next);
      decayOffset = select(decaying, next, decayOffset);
    }
    return used;
  }
};

#define CV9_FILTER_CONTOUR_LANES(f)                                                                                    \
  FilterContourLanes<V>                                                                                                \
  {                                                                                                                    \
    f.vcfLastShaped, f.vcfLastInput, f.vcfLastCode, f.vcfReleaseScale, f.vcfDecayOffset, f.vcfDecayOffsetFactor,       \
        f.vcfFloorOn, f.vcfFloor, f.vcfRetrigger                                                                       \
  }

// The amplifier contour J of one sample from ENV2's output e2, peak, stage, sustain and level at
// its release start (resume on a retriggered attack, the captures at the release start).
template <class V>
struct AmplifierContourLanes {
  using M = typename V::Mask;
  V& lastJ;
  V& releaseBase;
  V& releaseLevel;
  V& releaseCaptured;
  V& resume;
  V& resumeStart;
  V& resumeBase;
  V& retrigger;
  V& previousAttack;

  V step(V e2, V peak, V stage, V sustain, V releaseStart)
  {
    const V n = select(peak > V(1e-9), e2 / peak, V(0.0));
    const M attack = stage == V(kAttack), decay = stage == V(kDecay), release = stage == V(kRelease);
    releaseCaptured = select(release, releaseCaptured, V(0.0));
    V j = n;
    if (any(attack)) {
      const M restart = attack & (retrigger != V(0.0)) & (previousAttack == V(0.0));
      if (any(restart)) {
        resume = select(restart, select(n < V(1.0), V(1.0), V(0.0)), resume);
        resumeStart = select(restart, n, resumeStart);
        resumeBase = select(restart, lastJ, resumeBase);
        retrigger = select(restart, V(0.0), retrigger);
      }
      const M resuming = resume != V(0.0);
      const V span = V(1.0) - resumeStart;
      const V h = select(span <= V(1e-6), V(1.0), clampLike((n - resumeStart) / span, V(0.0), V(1.0)));
      const V at = select(resuming, h, n);
      const V a = tableAtFrom(kVcaAttackLanes, at, twentiethsGuess(at));
      j = select(attack, select(resuming, a * (V(1.0) - resumeBase) + resumeBase, a), j);
    }
    resume = select(attack, resume, V(0.0));
    if (any(decay)) {
      const V d = V(1.0) - sustain;
      const V shaped = decayShape((n - sustain) / d) * d + sustain;
      j = select(decay, select(d > V(1e-6), shaped, n), j);
    }
    if (any(release)) {
      const M capture = release & (releaseCaptured == V(0.0));
      releaseBase = select(capture, lastJ, releaseBase);
      releaseLevel = select(capture, peak * releaseStart, releaseLevel);
      releaseCaptured = select(release, V(1.0), releaseCaptured);
      const V r = clampLike(e2 / releaseLevel, V(0.0), V(1.0));
      const V rel = tableAtFrom(kVcaReleaseLanes, r, fineThenCoarseGuess(r)) * releaseBase;
      j = select(release, select(releaseLevel > V(1e-6), rel, V(0.0)), j);
    }
    previousAttack = select(attack, V(1.0), V(0.0));
    lastJ = j;
    return j;
  }
};

#define CV9_AMPLIFIER_CONTOUR_LANES(f)                                                                                 \
  AmplifierContourLanes<V>                                                                                             \
  {                                                                                                                    \
    f.vcaLastJ, f.vcaReleaseBase, f.vcaReleaseLevel, f.vcaReleaseCaptured, f.vcaResume, f.vcaResumeStart,              \
        f.vcaResumeBase, f.vcaRetrigger, f.vcaPreviousAttack                                                           \
  }

} // namespace cv9::dsp::lanes
