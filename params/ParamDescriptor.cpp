// The 378 descriptors, built at compile time so that every thread sees the complete table from the
// start, with no fill flag to race on.
#include "params/ParamDescriptor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cv9 {
namespace {

// Holds all kNumParams descriptors plus one spare; outOfRange is what GetParamDescriptor returns
// for a bad index, so callers always receive a reference to static storage.
struct ParamDescriptorTable {
  std::array<ParamDescriptor, kNumParams> descriptors{};
  ParamDescriptor outOfRange{}; // every field zero, for indexes outside 0..377
};

// A descriptor with exponent 1 and exponential false, so without a curve ParamNormalizedToValue
// computes min + (max - min) * n. For kParamMaster (-30..0), n = 0.6 gives -12, its default.
constexpr ParamDescriptor Continuous(double min, double max, double def, ParamCurveFn curve = nullptr)
{
  return ParamDescriptor{min, max, def, 1.0, false, 0, false, curve};
}

// Plain values run 0..count - 1, so Stepped(5, 2) covers 0..4 with default 2; min and max match
// stepCount, although the stepped branch of ParamNormalizedToValue reads only stepCount.
constexpr ParamDescriptor Stepped(int count, double def)
{
  return ParamDescriptor{0.0, static_cast<double>(count - 1), def, 1.0, true, count, false, nullptr};
}

// Fills one patch block, base + 0 through base + 10; it is called with both patch bases, so the
// upper and lower sides get identical ranges and defaults.
constexpr void InitPatchSideDescriptors(ParamDescriptorTable& table, int base)
{
  auto& d = table.descriptors;
  d[base + kPatchOctaveShift] = Stepped(5, 2);
  d[base + kPatchAssignMode] = Stepped(5, 3);
  d[base + kPatchUnisonDetune] = Continuous(0, 1, 0);
  d[base + kPatchHold] = Stepped(3, 0);
  d[base + kPatchPortamento] = Continuous(0, 2645, 0, GlideTimeParamCurve);
  d[base + kPatchBendRange] = Continuous(0, 12.5, 2);
  d[base + kPatchVco1Bend] = Stepped(3, 1);
  d[base + kPatchVco2Bend] = Stepped(3, 1);
  d[base + kPatchAtSens] = Continuous(0, 1, 0);
  d[base + kPatchLfo2Rate] = Continuous(0.016, 16, 1, Lfo2RateParamCurve);
  d[base + kPatchAtMode] = Stepped(2, 0);
}

// Fills one 49-entry tone block, base + 0 through base + 48, with the same values for each base it
// is called with.
constexpr void InitToneDescriptors(ParamDescriptorTable& table, int base)
{
  auto& d = table.descriptors;
  d[base + kToneReserved] = Stepped(2, 0);
  d[base + kToneVcoKeyFollow] = Continuous(0, 1, 1);
  d[base + kToneVcoKeyFollowSel] = Stepped(3, 1);
  d[base + kToneVco1Mod] = Stepped(3, 0);
  d[base + kToneVco1Range] = Stepped(5, 2);
  d[base + kToneVco1Wave] = Stepped(4, 1);
  d[base + kToneVco2Mod] = Stepped(3, 0);
  d[base + kToneVco2Range] = Stepped(7, 3);
  d[base + kToneVco2Wave] = Stepped(4, 1);
  d[base + kToneVco2Fine] = Continuous(-50, 50, 0, Vco2FineParamCurve);
  d[base + kToneVcoMix] = Continuous(0, 1, 0.5);
  d[base + kToneHpfCutoff] = Continuous(20, 1550, 30, HpfCutoffParamCurve);
  d[base + kToneVcfCutoff] = Continuous(5, 30000, 4000, VcfCutoffParamCurve);
  d[base + kToneVcfResonance] = Continuous(0, 1, 0.1);
  d[base + kToneVcfEnvSelect] = Stepped(2, 0);
  d[base + kToneVcfEnvPolarity] = Stepped(2, 0);
  d[base + kToneVcfEnvAmount] = Continuous(0, 9.1168, 0, VcfEnvAmountParamCurve);
  d[base + kToneVcfLfoAmount] = Continuous(0, 5.73, 0, VcfLfoAmountParamCurve);
  d[base + kToneVcfKeyFollow] = Continuous(0, 1, 0);
  d[base + kToneVcaLevel] = Continuous(0, 1, 1, VcaLevelParamCurve);
  d[base + kToneVcaLfoAmount] = Continuous(0, 1, 0, VcaLfoAmountParamCurve);
  d[base + kToneEnv1Attack] = Continuous(2, 20352.1, 10, EnvAttackParamCurve);
  d[base + kToneEnv1Decay] = Continuous(0.1, 10000, 200, Env1DecayParamCurve);
  d[base + kToneEnv1Sustain] = Continuous(0, 1, 0.7, EnvSustainParamCurve);
  d[base + kToneEnv1Release] = Continuous(0.1, 10000, 300, Env1ReleaseParamCurve);
  d[base + kToneEnv1KeyFollow] = Continuous(0, 1, 0);
  d[base + kToneEnv1Dynamics] = Stepped(2, 0);
  d[base + kToneEnv2Attack] = Continuous(2, 20352.1, 10, EnvAttackParamCurve);
  d[base + kToneEnv2Decay] = Continuous(0.1, 20000, 200, Env2DecayParamCurve);
  d[base + kToneEnv2Sustain] = Continuous(0, 1, 0.7, EnvSustainParamCurve);
  d[base + kToneEnv2Release] = Continuous(0.1, 20000, 300, Env2ReleaseParamCurve);
  d[base + kToneEnv2KeyFollow] = Continuous(0, 1, 0);
  d[base + kToneEnv2Dynamics] = Stepped(2, 0);
  d[base + kToneLfoRate] = Continuous(0.02, 65.11, 5, Lfo1RateParamCurve);
  d[base + kToneLfoWave] = Stepped(5, 0);
  d[base + kToneLfoDelay] = Continuous(0, 3955, 0, Lfo1DelayParamCurve);
  d[base + kToneVcoModLfo] = Continuous(0, 61, 0, VcoModLfoParamCurve);
  d[base + kToneVcoModEnv1] = Continuous(0, 24.06, 0, VcoModEnvParamCurve);
  d[base + kTonePulseWidth] = Continuous(0, 50, 50, PulseWidthParamCurve);
  d[base + kTonePwmAmount] = Continuous(0, 1, 0, PwmAmountParamCurve);
  d[base + kTonePwmSource] = Stepped(3, 1);
  d[base + kTonePwmPolarity] = Stepped(2, 0);
  d[base + kToneCrossMod] = Continuous(0, 1, 0);
  d[base + kToneCrossModEnv1] = Continuous(0, 1, 0);
  d[base + kToneCrossModPolarity] = Stepped(2, 0);
  d[base + kToneVcoSync] = Stepped(3, 0);
  d[base + kToneDynamicsTime] = Continuous(0, 1, 0, DynamicsTimeParamCurve);
  d[base + kToneDynamicsLevel] = Continuous(0, 1, 0.7);
  d[base + kToneEnvReset] = Stepped(2, 0);
}

// Runs entirely at compile time; the direct assignments, the two block helpers and the loops below
// each write their own indexes, and together they reach every index 0..377.
constexpr ParamDescriptorTable BuildParamDescriptorTable()
{
  ParamDescriptorTable table{};
  auto& d = table.descriptors;
  d[kParamMaster] = Continuous(-30, 0, -12);
  d[kParamTune] = Continuous(-100, 100, 0);
  d[kParamDynamicsSens] = Continuous(0, 1, 1);
  d[kParamKeyMode] = Stepped(4, 0);
  d[kParamSplitPoint] = Continuous(21, 108, 60);
  d[kParamBalance] = Continuous(0, 1, 0.5, BalanceParamCurve);
  InitPatchSideDescriptors(table, kUpperPatchBase);
  InitPatchSideDescriptors(table, kLowerPatchBase);
  InitToneDescriptors(table, kUpperToneBase);
  InitToneDescriptors(table, kLowerToneBase);
  d[kParamOversampling] = Stepped(3, 0);
  d[kParamPolyphony] = Stepped(5, 0);
  // Slot s places its type at 117 + 9s, its eight values right after it, and its bypass at 163 +
  // s; slot 4 gets type 153, values 154..161 and bypass 167.
  for (int slot = 0; slot < kNumFxSlots; ++slot) {
    d[FxTypeParam(slot)] = Stepped(kNumFxTypeValues, 0);
    for (int k = 0; k < kFxValuesPerSlot; ++k)
      d[FxValueParam(slot, k)] = Continuous(0, 1, 0);
    d[FxBypassParam(slot)] = Stepped(2, 0);
  }
  d[kParamFxChainLock] = Stepped(2, 0);
  d[kParamPatchVolume] = Continuous(-12, 12, 0);
  d[kParamStereo] = Stepped(2, 0);
  // Each sync switch is directly followed by its division index (181/182 up to 187/188), so sync +
  // 1 addresses the division, which defaults to step 8 of 0..21.
  for (int sync : {kParamUpperLfoSync, kParamLowerLfoSync, kParamLfo2Sync, kParamLowerLfo2Sync}) {
    d[sync] = Stepped(2, 0);
    d[sync + 1] = Stepped(kNumSyncDivisions, 8);
  }
  // One map entry per sound parameter, 189..377; the default equals min, so ParamDefaultNormalized
  // gives 0 for each.
  for (int t = 0; t < kNumSoundParams; ++t)
    d[CcMapParam(t)] = Continuous(-1, 127, -1);
  return table;
}

// constinit forces constant initialization: the table is in place before any dynamic initializer
// runs, and any non-constant step in BuildParamDescriptorTable becomes a compile error.
constinit const ParamDescriptorTable kParamDescriptorTable = BuildParamDescriptorTable();

} // namespace

// Nothing is left to do here, since the table is already complete at load time.
void InitParamDescriptors() {}

const ParamDescriptor& GetParamDescriptor(std::int32_t index)
{
  // Negative and too-large indexes get the all-zero descriptor instead of reading past the array.
  if (index < 0 || index >= kNumParams)
    return kParamDescriptorTable.outOfRange;
  return kParamDescriptorTable.descriptors[static_cast<std::size_t>(index)];
}

double ParamNormalizedToValue(std::int32_t index, double normalized)
{
  if (index < 0 || index >= kNumParams)
    return 0.0;
  const ParamDescriptor& d = kParamDescriptorTable.descriptors[static_cast<std::size_t>(index)];
  const double n = std::clamp(normalized, 0.0, 1.0);
  // The branch order sets precedence: stepped, then curve, then exponential, then the power law.
  // Stepped rounds (stepCount - 1) * n, so with 22 steps n = 0.381 gives round(8.0) = 8.
  if (d.stepped)
    return std::round(static_cast<double>(d.stepCount - 1) * n);
  if (d.curve)
    return d.curve(n, d.min, d.max);
  if (d.exponential)
    return d.min * std::pow(d.max / d.min, n);
  return d.min + (d.max - d.min) * std::pow(n, d.exponent);
}

// Closed forms cover stepped and uncurved descriptors, bisection covers curves. Degenerate ranges
// (stepCount of 1 or less, max not above min, including the all-zero out-of-range descriptor) give
// 0.
double ParamDefaultNormalized(std::int32_t index)
{
  const ParamDescriptor& d = GetParamDescriptor(index);
  if (d.stepped)
    return d.stepCount > 1 ? std::clamp(d.defaultValue / (d.stepCount - 1), 0.0, 1.0) : 0.0;
  if (!d.curve)
    return d.max > d.min ? std::clamp((d.defaultValue - d.min) / (d.max - d.min), 0.0, 1.0) : 0.0;
  // Curves are monotonic: bisect for the smallest normalized value that reaches the default.
  const double at0 = ParamNormalizedToValue(index, 0.0);
  const double at1 = ParamNormalizedToValue(index, 1.0);
  // The direction is judged from the two ends alone, and a falling curve flips the comparison
  // inside the loop.
  const bool rising = at1 >= at0;
  double lo = 0.0, hi = 1.0;
  // Sixty halvings shrink the bracket from 1 to 2^-60, finer than the spacing of doubles near 1,
  // so lo and hi end as neighbours or equal.
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double v = ParamNormalizedToValue(index, mid);
    // hi stays on a value that reaches the default (or at 1 when none does), lo on one that does
    // not, unless lo is still 0.
    if (rising ? v >= d.defaultValue : v <= d.defaultValue)
      hi = mid;
    else
      lo = mid;
  }
  const double vLo = ParamNormalizedToValue(index, lo);
  const double vHi = ParamNormalizedToValue(index, hi);
  // Picks whichever end lands nearer the default; a tie goes to lo.
  return std::fabs(vLo - d.defaultValue) <= std::fabs(vHi - d.defaultValue) ? lo : hi;
}

} // namespace cv9
