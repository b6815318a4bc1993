// The oscillators' per-sample tick, triangle colouring and hard sync over a lane type (Oscillator's
// tick, updateColouring and hardSync for the non-noise waveforms).
#pragma once

#include "engine/LaneGroup.h"
#include "engine/Oscillator.h"

#include <bit>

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

// Oscillator::tick for the non-noise waveforms (wave 0 triangle, 1 saw, 2 pulse, 3 square).
template <class V>
struct OscillatorLanes {
  V phase, increment, pulseWidth, wrapped, lastOutput, previousPhase, syncPending, syncValue, dip, colourIncrement;
};

#define CV9_OSC_LOAD(L, o, O)                                                                                          \
  O.phase = L.ld(L.st.o##Phase);                                                                                       \
  O.increment = L.ld(L.st.o##Increment);                                                                               \
  O.pulseWidth = L.ld(L.st.o##PulseWidth);                                                                             \
  O.wrapped = L.ld(L.st.o##Wrapped);                                                                                   \
  O.lastOutput = L.ld(L.st.o##LastOutput);                                                                             \
  O.previousPhase = L.ld(L.st.o##PreviousPhase);                                                                       \
  O.syncPending = L.ld(L.st.o##SyncPending);                                                                           \
  O.syncValue = L.ld(L.st.o##SyncValue);                                                                               \
  O.dip = L.ld(L.st.o##DipCounter);                                                                                    \
  O.colourIncrement = L.ld(L.st.o##ColourIncrement)

#define CV9_OSC_STORE(L, o, O, mask)                                                                                   \
  commit(L, L.st.o##Phase, O.phase, mask);                                                                             \
  commit(L, L.st.o##Increment, O.increment, mask);                                                                     \
  commit(L, L.st.o##PulseWidth, O.pulseWidth, mask);                                                                   \
  commit(L, L.st.o##Wrapped, O.wrapped, mask);                                                                         \
  commit(L, L.st.o##LastOutput, O.lastOutput, mask);                                                                   \
  commit(L, L.st.o##PreviousPhase, O.previousPhase, mask);                                                             \
  commit(L, L.st.o##SyncPending, O.syncPending, mask);                                                                 \
  commit(L, L.st.o##SyncValue, O.syncValue, mask);                                                                     \
  commit(L, L.st.o##DipCounter, O.dip, mask);                                                                          \
  commit(L, L.st.o##ColourIncrement, O.colourIncrement, mask)

template <class V>
inline V setFrequency(V hz, V sampleRate)
{
  // Halving is exact, so the product equals the oscillator's division by 2.
  const V half = sampleRate * V(0.5);
  return clampLike(hz, -half, half) / sampleRate;
}

// cos(2 pi p) as the oscillator's colouring computes it.
template <class V>
inline V colourCosine(V p)
{
  const V x = V(kTwoPi) * (p - V(0.5));
  const V y = x * x;
  const V y2 = y * y;
  const V y4 = y2 * y2;
  const V y8 = y4 * y4;
  const V p01 = V(1.0) + V(-1.0 / 2.0) * y, p23 = V(1.0 / 24.0) + V(-1.0 / 720.0) * y;
  const V p45 = V(1.0 / 40320.0) + V(-1.0 / 3628800.0) * y;
  const V p67 = V(1.0 / 479001600.0) + V(-1.0 / 87178291200.0) * y;
  const V p89 = V(1.0 / 20922789888000.0) + V(-1.0 / 6402373705728000.0) * y;
  const V low = (p01 + p23 * y2) + (p45 + p67 * y2) * y4;
  const V high = p89 + V(1.0 / 2432902008176640000.0) * y2;
  return -(low + high * y8);
}

template <class V>
inline V colourPolynomial(const V* a, V c)
{
  const V c2 = c * c;
  const V c4 = c2 * c2;
  const V c8 = c4 * c4;
  const V q0 = (a[0] + a[1] * c) + (a[2] + a[3] * c) * c2;
  const V q1 = (a[4] + a[5] * c) + (a[6] + a[7] * c) * c2;
  const V q2 = (a[8] + a[9] * c) + (a[10] + a[11] * c) * c2;
  const V q3 = (a[12] + a[13] * c) + a[14] * c2;
  return (q0 + q1 * c4) + (q2 + q3 * c4) * c8;
}

// Where one oscillator's colouring lives in the lane state.
struct ColourFields {
  double* colour[15];
  double* gain[13];
  double* allUnity;
  double* active;
  double* tau;
};

#define CV9_COLOUR_FIELDS(o)                                                                                           \
  ColourFields                                                                                                         \
  {                                                                                                                    \
    {st.o##Colour0,  st.o##Colour1,  st.o##Colour2,  st.o##Colour3,  st.o##Colour4,                                    \
     st.o##Colour5,  st.o##Colour6,  st.o##Colour7,  st.o##Colour8,  st.o##Colour9,                                    \
     st.o##Colour10, st.o##Colour11, st.o##Colour12, st.o##Colour13, st.o##Colour14},                                  \
        {st.o##Gain0, st.o##Gain1, st.o##Gain2, st.o##Gain3,  st.o##Gain4,  st.o##Gain5, st.o##Gain6,                  \
         st.o##Gain7, st.o##Gain8, st.o##Gain9, st.o##Gain10, st.o##Gain11, st.o##Gain12},                             \
        st.o##ColourAllUnity, st.o##ColourActive, st.o##Tau                                                            \
  }

// Chebyshev polynomials T_0..T_14 as coefficient rows (powers 0..14 of cos); integers, so exact.
struct ChebyshevTable {
  double rows[15][15] = {};
  constexpr ChebyshevTable()
  {
    rows[0][0] = 1.0;
    rows[1][1] = 1.0;
    for (int k = 2; k < 15; ++k)
      for (int j = 0; j < 15; ++j)
        rows[k][j] = (j > 0 ? 2.0 * rows[k - 1][j - 1] : 0.0) - rows[k - 2][j];
  }
};
inline constexpr ChebyshevTable kChebyshev{};

// The triangle's colouring for one sample: its coefficients, rebuilt (as the oscillator rebuilds
// them) on the lanes whose increment changed while a harmonic is fading.
template <class V>
struct Colouring {
  V colour[15];
  V gain[13];
  V allUnity, active;
  bool rebuilt = false;
};

template <class V>
inline V harmonicGainLanes(V f)
{
  const V faded = V(1.0) - smoothstepLike((f - V(0.38)) / V(0.09));
  return select(f <= V(0.38), V(1.0), select(f >= V(0.47), V(0.0), faded));
}

template <class V>
inline void rebuildColouring(Lanes<V>& L, const ColourFields& cf, Colouring<V>& c, V dt, typename V::Mask rebuild)
{
  using M = typename V::Mask;
  c.rebuilt = true;
  for (int k = 0; k < 15; ++k)
    c.colour[k] = L.ld(cf.colour[k]);
  c.allUnity = L.ld(cf.allUnity);
  c.active = L.ld(cf.active);
  M changed = (!rebuild) & rebuild;
  M unity = !changed;
  for (int k = 2; k <= 14; ++k) {
    const V old = L.ld(cf.gain[k - 2]);
    const V f = V(static_cast<double>(k)) * dt;
    // Below the fade every gain is 1, above it 0: the fade itself only where a lane is inside it.
    const M fading = rebuild & (f > V(0.38)) & (f < V(0.47));
    const V g = any(fading) ? harmonicGainLanes(f) : select(f <= V(0.38), V(1.0), V(0.0));
    const M differs = rebuild & (g != old);
    c.gain[k - 2] = select(differs, g, old);
    changed = changed | differs;
    unity = unity & (c.gain[k - 2] == V(1.0));
  }
  c.allUnity = select(rebuild, select(unity, V(1.0), V(0.0)), c.allUnity);
  const M redo = rebuild & changed;
  if (!any(redo))
    return;
  const int redoBits = bits(redo);
  if (std::popcount(static_cast<unsigned>(redoBits)) <= 2) {
    // One or two lanes: their sums one lane at a time, in the same order as across the lanes.
    constexpr int W = V::kWidth;
    alignas(64) double colour[15][W];
    alignas(64) double gains[13][W];
    alignas(64) double activeLanes[W];
    for (int j = 0; j < 15; ++j)
      c.colour[j].store(colour[j]);
    for (int k = 0; k < 13; ++k)
      c.gain[k].store(gains[k]);
    c.active.store(activeLanes);
    for (int l = 0; l < W; ++l) {
      if (!(redoBits & (1 << l)))
        continue;
      double sums[15] = {};
      bool on = false;
      for (int k = 2; k <= 14; ++k) {
        const double w = kTriangleColourWeights[static_cast<std::size_t>(k - 2)] * gains[k - 2][l];
        if (gains[k - 2][l] > 0.0)
          on = true;
        if (w == 0.0)
          continue;
        for (int j = 0; j <= k; ++j)
          sums[j] += w * kChebyshev.rows[k][j];
      }
      for (int j = 0; j < 15; ++j)
        colour[j][l] = sums[j];
      activeLanes[l] = on ? 1.0 : 0.0;
    }
    for (int j = 0; j < 15; ++j)
      c.colour[j] = V::load(colour[j]);
    c.active = V::load(activeLanes);
    return;
  }
  V coefficients[15];
  for (V& x : coefficients)
    x = V(0.0);
  M active = (!redo) & redo;
  for (int k = 2; k <= 14; ++k) {
    const V w = V(kTriangleColourWeights[static_cast<std::size_t>(k - 2)]) * c.gain[k - 2];
    active = active | (c.gain[k - 2] > V(0.0));
    const M skip = w == V(0.0);
    // A harmonic faded out on every rebuilt lane adds nothing there (other lanes keep their own).
    if (!any(redo & (!skip)))
      continue;
    for (int j = 0; j <= k; ++j)
      coefficients[j] = select(skip, coefficients[j], coefficients[j] + w * V(kChebyshev.rows[k][j]));
  }
  for (int j = 0; j < 15; ++j)
    c.colour[j] = select(redo, coefficients[j], c.colour[j]);
  c.active = select(redo, select(active, V(1.0), V(0.0)), c.active);
}

template <class V>
inline V pulseValue(V p, V dt, V w)
{
  const V rise = polyBlepLanes(p, dt);
  V q = p - w;
  q = select(q < V(0.0), q + V(1.0), q);
  const V fall = polyBlepLanes(q, dt);
  const V naive = select(p < w, V(1.0), V(-1.0));
  const V g = select(w >= V(0.05), V(1.0), V(0.59) + V(0.41) * smoothstepLike((w - V(0.014)) / V(0.036)));
  return ((rise + naive) - fall) * g;
}

template <class V>
inline V tickOscillator(Lanes<V>& L, OscillatorLanes<V>& o, int wave, const ColourFields& cf, Colouring<V>& colouring)
{
  using M = typename V::Mask;
  const V p = o.phase;
  const V dt = vabs(o.increment);
  V value;
  if (wave == 1) {
    value = (V(2.0) * p - V(1.0)) - polyBlepLanes(p, dt);
  } else if (wave == 2) {
    value = pulseValue(p, dt, o.pulseWidth);
  } else if (wave == 3) {
    value = pulseValue(p, dt, V(0.5));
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
    // A new increment rebuilds the colouring unless every harmonic keeps gain 1.
    const M changed = o.increment != o.colourIncrement;
    const M unity = (L.ld(cf.allUnity) != V(0.0)) & (V(14.0) * dt <= V(0.38));
    const M rebuild = changed & (!unity);
    o.colourIncrement = select(changed, o.increment, o.colourIncrement);
    if (any(rebuild)) {
      rebuildColouring(L, cf, colouring, dt, rebuild);
    }
    const M active = colouring.rebuilt ? colouring.active != V(0.0) : L.ld(cf.active) != V(0.0);
    if (any(active)) {
      V colour[15];
      for (int k = 0; k < 15; ++k)
        colour[k] = colouring.rebuilt ? colouring.colour[k] : L.ld(cf.colour[k]);
      value = select(active, value + colourPolynomial(colour, colourCosine(p)), value);
    }
  }
  const M pending = o.syncPending != V(0.0);
  if (any(pending)) {
    const V c = V(wave == 1 ? 1.0 : -1.0);
    const V corrected = value + polyBlepLanes(p, dt) * (c - o.syncValue) * V(0.5);
    value = select(pending & (dt > V(0.0)), corrected, value);
    o.syncPending = V(0.0);
  }
  const V tau = L.ld(cf.tau);
  const M dipping = o.dip < V(8.0) * tau;
  if (any(dipping)) {
    // The dip's values come from the engine's table where it holds them (the same exp results).
    const M fromTable = dipping & (tau == V(L.in.dipTau)) & (o.dip < V(static_cast<double>(L.in.dipTableSize)));
    const V e = any(dipping & (!fromTable)) ? exp(-o.dip / tau) : gather(L.in.dipTable, select(dipping, o.dip, V(0.0)));
    value = select(dipping, value - V(1.2) * e, value);
    o.dip = select(dipping, o.dip + V(1.0), o.dip);
  }
  o.previousPhase = p;
  V next = p + o.increment;
  const M wraps = (next >= V(1.0)) | (next < V(0.0));
  next = select(wraps, next - vfloor(next), next);
  o.wrapped = select(wraps, V(1.0), V(0.0));
  o.phase = next;
  o.lastOutput = value;
  return value;
}

// Oscillator::hardSync of slave o at fraction, on the lanes of mask.
template <class V>
inline void hardSync(OscillatorLanes<V>& o, int wave, V fraction, typename V::Mask mask)
{
  V b = o.previousPhase + (V(1.0) - fraction) * o.increment;
  b = b - vfloor(b);
  V value;
  if (wave == 0)
    value = select(b < V(0.5), V(4.0) * b - V(1.0), V(3.0) - V(4.0) * b);
  else if (wave == 1)
    value = V(2.0) * b - V(1.0);
  else if (wave == 2)
    value = select(b < o.pulseWidth, V(1.0), V(-1.0));
  else if (wave == 3)
    value = select(b < V(0.5), V(1.0), V(-1.0));
  else
    value = o.lastOutput;
  V p = o.increment * fraction;
  p = select(p >= V(1.0), p - vfloor(p), p);
  o.syncValue = select(mask, value, o.syncValue);
  o.phase = select(mask, p, o.phase);
  o.dip = select(mask, V(0.0), o.dip);
  o.syncPending = select(mask, V(1.0), o.syncPending);
}

template <class V>
inline V syncFraction(const OscillatorLanes<V>& master)
{
  const V inc = master.increment;
  const V f = master.phase / inc;
  const V r = select((f >= V(0.0)) & (f < V(1.0)), f, V(0.0));
  return select(inc == V(0.0), V(0.0), r);
}

} // namespace cv9::dsp::lanes
