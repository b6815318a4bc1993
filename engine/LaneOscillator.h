// The oscillators' per-sample tick and hard sync over a lane type (Oscillator::tick and hardSync for
// the non-noise waveforms; the triangle's colouring coefficients are held for a control period).
#pragma once

#include "engine/LaneGroup.h"
#include "engine/TriangleColouring.h"

namespace cv9::dsp::lanes {

template <class V>
inline V polyBlepLanes(V t, V dt)
{
  // Away from an edge on every lane the residual is 0 (and its divisions are not needed).
  if (!any((t < dt) | (t > V(1.0) - dt)))
    return V(0.0);
  const V u0 = t / dt;
  const V early = (V(2.0) * u0 - u0 * u0) - V(1.0);
  const V u1 = (t - V(1.0)) / dt;
  const V late = (u1 * u1 + V(2.0) * u1) + V(1.0);
  const V r = select(t < dt, early, select(t > V(1.0) - dt, late, V(0.0)));
  return select(dt <= V(0.0), V(0.0), r);
}

template <class V>
inline V polyBlampLanes(V u)
{
  const V a = select(u < V(0.0), u + V(1.0), V(1.0) - u);
  const V r = a * a * a / V(12.0);
  return select((u < V(-1.0)) | (u >= V(1.0)), V(0.0), r);
}

// One oscillator's per-sample state in a lane group (wave 0 triangle, 1 saw, 2 pulse, 3 square),
// held in locals while a block renders.
template <class V>
struct OscillatorLanes {
  using M = typename V::Mask;
  V phase, increment, pulseWidth, wrapped, lastOutput, previousPhase, syncPending, syncValue, dipCounter, dipValue;

  // colour: the triangle's colouring coefficients; perSample: the increment changes every sample,
  // so a lane whose harmonics fade works its colouring out from this sample's increment.
  V tick(int wave, const V* colour, bool colourOn, bool perSample, double dipFactor, double dipLength)
  {
    const V p = phase;
    const V dt = vabs(increment);
    V value;
    if (wave == 1) {
      value = (V(2.0) * p - V(1.0)) - polyBlepLanes(p, dt);
    } else if (wave == 2) {
      value = pulse(p, dt, pulseWidth);
    } else if (wave == 3) {
      value = pulse(p, dt, V(0.5));
    } else {
      value = select(p < V(0.5), V(4.0) * p - V(1.0), V(3.0) - V(4.0) * p);
      const M moving = dt > V(0.0);
      const V slope = V(8.0) * dt;
      // The corner residuals only where a lane is within one step of a corner.
      const M corner = moving & (vabs(p - V(0.5)) < dt);
      if (any(corner)) {
        const V u = (p - V(0.5)) / dt;
        const M inside = moving & (u > V(-1.0)) & (u < V(1.0));
        value = select(inside, value - polyBlampLanes(u) * slope, value);
      }
      const M low = moving & (p < dt);
      const M high = moving & (!(p < dt)) & (p > V(1.0) - dt);
      if (any(low | high)) {
        value = select(low, value + polyBlampLanes(p / dt) * slope, value);
        value = select(high, value + polyBlampLanes((p - V(1.0)) / dt) * slope, value);
      }
      if (perSample && any(V(14.0) * dt > V(0.38))) {
        const V c = colouring::cosine(p);
        value = value + select(V(14.0) * dt > V(0.38), colouring::direct(c, dt), colouring::polynomial(colour, c));
      } else if (colourOn) {
        value = value + colouring::polynomial(colour, colouring::cosine(p));
      }
    }
    const M pending = syncPending != V(0.0);
    if (any(pending)) {
      const V c = V(wave == 1 ? 1.0 : -1.0);
      const V corrected = value + polyBlepLanes(p, dt) * (c - syncValue) * V(0.5);
      value = select(pending & (dt > V(0.0)), corrected, value);
      syncPending = V(0.0);
    }
    // The level dip after a sync: 1.2 exp(-n / tau) for n < 8 tau, as a running product.
    const M dipping = dipCounter < V(dipLength);
    if (any(dipping)) {
      value = select(dipping, value - V(1.2) * dipValue, value);
      dipValue = select(dipping, dipValue * V(dipFactor), dipValue);
      dipCounter = select(dipping, dipCounter + V(1.0), dipCounter);
    }
    previousPhase = p;
    V next = p + increment;
    const M wraps = (next >= V(1.0)) | (next < V(0.0));
    next = select(wraps, next - vfloor(next), next);
    wrapped = select(wraps, V(1.0), V(0.0));
    phase = next;
    lastOutput = value;
    return value;
  }

  // The master wrapped: reset this oscillator at fraction of the sample, on the lanes of mask.
  void hardSync(int wave, V fraction, M mask)
  {
    V b = previousPhase + (V(1.0) - fraction) * increment;
    b = b - vfloor(b);
    V value;
    if (wave == 0)
      value = select(b < V(0.5), V(4.0) * b - V(1.0), V(3.0) - V(4.0) * b);
    else if (wave == 1)
      value = V(2.0) * b - V(1.0);
    else if (wave == 2)
      value = select(b < pulseWidth, V(1.0), V(-1.0));
    else if (wave == 3)
      value = select(b < V(0.5), V(1.0), V(-1.0));
    else
      value = lastOutput;
    V p = increment * fraction;
    p = select(p >= V(1.0), p - vfloor(p), p);
    syncValue = select(mask, value, syncValue);
    phase = select(mask, p, phase);
    dipCounter = select(mask, V(0.0), dipCounter);
    dipValue = select(mask, V(1.0), dipValue);
    syncPending = select(mask, V(1.0), syncPending);
  }

  // Where in the last sample this oscillator wrapped (0 when not within it).
  V syncFraction() const
  {
    const V f = phase / increment;
    const V r = select((f >= V(0.0)) & (f < V(1.0)), f, V(0.0));
    return select(increment == V(0.0), V(0.0), r);
  }

private:
  static V pulse(V p, V dt, V w)
  {
    const V rise = polyBlepLanes(p, dt);
    V q = p - w;
    q = select(q < V(0.0), q + V(1.0), q);
    const V fall = polyBlepLanes(q, dt);
    const V naive = select(p < w, V(1.0), V(-1.0));
    const V x = clampLike((w - V(0.014)) / V(0.036), V(0.0), V(1.0));
    const V g = select(w >= V(0.05), V(1.0), V(0.59) + V(0.41) * (x * x * (V(3.0) - V(2.0) * x)));
    return ((rise + naive) - fall) * g;
  }
};

#define CV9_OSCILLATOR_LOAD(f, o, O)                                                                                   \
  O.phase = f.o##Phase;                                                                                                \
  O.increment = f.o##Increment;                                                                                        \
  O.pulseWidth = f.o##PulseWidth;                                                                                      \
  O.wrapped = f.o##Wrapped;                                                                                            \
  O.lastOutput = f.o##LastOutput;                                                                                      \
  O.previousPhase = f.o##PreviousPhase;                                                                                \
  O.syncPending = f.o##SyncPending;                                                                                    \
  O.syncValue = f.o##SyncValue;                                                                                        \
  O.dipCounter = f.o##DipCounter;                                                                                      \
  O.dipValue = f.o##DipValue

#define CV9_OSCILLATOR_STORE(f, o, O)                                                                                  \
  f.o##Phase = O.phase;                                                                                                \
  f.o##Increment = O.increment;                                                                                        \
  f.o##PulseWidth = O.pulseWidth;                                                                                      \
  f.o##Wrapped = O.wrapped;                                                                                            \
  f.o##LastOutput = O.lastOutput;                                                                                      \
  f.o##PreviousPhase = O.previousPhase;                                                                                \
  f.o##SyncPending = O.syncPending;                                                                                    \
  f.o##SyncValue = O.syncValue;                                                                                        \
  f.o##DipCounter = O.dipCounter;                                                                                      \
  f.o##DipValue = O.dipValue

} // namespace cv9::dsp::lanes
