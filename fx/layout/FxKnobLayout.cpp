// The knob layout table and its lookup.
#include "fx/layout/FxKnobLayout.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {
namespace {

// A knob made with K has paramOffset -1, so it is always shown.
constexpr FxKnob K(int offset) { return FxKnob{offset, {-1, 0, 0}}; }
// A knob made with When is shown only while slot value paramOffset, read as one of enumCount
// entries, equals enumIdx.
constexpr FxKnob When(int offset, int paramOffset, int enumIdx, int enumCount)
{
  return FxKnob{offset, {paramOffset, enumIdx, enumCount}};
}
// Filler entries sit at or beyond knobCount, so the lookup loop never reaches them.
constexpr FxKnob kUnused = K(0);

constexpr FxKnobLayoutRow Row(int count, std::array<FxKnob, kMaxFxKnobs> knobs)
{
  return FxKnobLayoutRow{count, knobs};
}

} // namespace

// The table is indexed by effect type. Only the first knobCount entries of each row are read. The
// Delay row lists 8 knobs, but one of its two Time knobs is always hidden, so 7 are shown.
constexpr std::array<FxKnobLayoutRow, kNumFxLayoutTypes> FxKnobLayout = {
    // 0 Off
    Row(0, {kUnused, kUnused, kUnused, kUnused, kUnused, kUnused, kUnused, kUnused}),
    // 1 SynthChorus: Model, Mode, Width, Amount
    Row(4, {K(0), K(1), K(2), K(3), kUnused, kUnused, kUnused, kUnused}),
    // 2 StudioChorus: Mode, Width
    Row(2, {K(0), K(1), kUnused, kUnused, kUnused, kUnused, kUnused, kUnused}),
    // 3 DigitalChorus: Voices and Detune come before Width, Feedback and Mix
    Row(7, {K(0), K(1), K(5), K(6), K(2), K(3), K(4), kUnused}),
    // 4 Delay: the synced and the free Time take turns by Mode (value 0: Sync, Free)
    Row(8, {K(0), When(1, 0, 0, 2), When(2, 0, 1, 2), K(3), K(4), K(5), K(6), K(7)}),
    // 5 Phaser
    Row(8, {K(0), K(1), K(2), K(3), K(4), K(5), K(6), K(7)}),
    // 6 Flanger
    Row(8, {K(0), K(1), K(2), K(3), K(4), K(5), K(6), K(7)}),
    // 7 EQ3Band
    Row(6, {K(0), K(1), K(2), K(3), K(4), K(5), kUnused, kUnused}),
    // 8 Compressor: Mode first, Knee fourth
    Row(7, {K(5), K(0), K(1), K(6), K(2), K(3), K(4), kUnused}),
    // 9 Distortion
    Row(4, {K(0), K(1), K(2), K(3), kUnused, kUnused, kUnused, kUnused}),
    // 10 Reverb
    Row(8, {K(0), K(1), K(2), K(3), K(4), K(5), K(6), K(7)}),
    // 11 PitchChorus
    Row(8, {K(0), K(1), K(2), K(3), K(4), K(5), K(6), K(7)}),
    // 12 Arpeggiator
    Row(6, {K(0), K(1), K(2), K(3), K(4), K(5), kUnused, kUnused}),
};

namespace {

// paramOffset is checked only against the upper bound, because -1 means always shown.
constexpr bool IsWellFormed(const std::array<FxKnobLayoutRow, kNumFxLayoutTypes>& layout)
{
  for (const FxKnobLayoutRow& row : layout) {
    if (row.knobCount < 0 || row.knobCount > kMaxFxKnobs)
      return false;
    for (const FxKnob& knob : row.knobs) {
      if (knob.offset < 0 || knob.offset >= kMaxFxKnobs || knob.visibleWhen.paramOffset >= kMaxFxKnobs)
        return false;
    }
  }
  return true;
}
static_assert(IsWellFormed(FxKnobLayout), "a knob refers to a slot value outside 0..7");

} // namespace

bool FxKnobShown(const FxKnob& knob, std::span<const double, kMaxFxKnobs> slotValues)
{
  const FxKnobVisibleWhen& w = knob.visibleWhen;
  // A knob with no condition, or with fewer than two entries, is always shown.
  if (w.paramOffset < 0 || w.enumCount < 2)
    return true;
  const double v = slotValues[static_cast<std::size_t>(w.paramOffset)];
  // The value is scaled to the nearest entry and clamped. With enumCount 2, a value of 0.3 gives
  // entry 0 and 0.7 gives entry 1.
  const double entry = std::clamp(std::round((w.enumCount - 1) * v), 0.0, w.enumCount - 1.0);
  return entry == w.enumIdx;
}

int FxKnobParamOffset(int effectType, std::span<const double, kMaxFxKnobs> slotValues, int position)
{
  if (effectType < 0 || effectType >= kNumFxLayoutTypes || position < 0)
    return -1;
  const FxKnobLayoutRow& row = FxKnobLayout[static_cast<std::size_t>(effectType)];
  // position counts only the knobs shown. For Delay with value 0 at 0.8, the knob at index 1 is
  // hidden, so position 1 returns offset 2.
  int shown = 0;
  for (int i = 0; i < row.knobCount; ++i) {
    const FxKnob& knob = row.knobs[static_cast<std::size_t>(i)];
    if (!FxKnobShown(knob, slotValues))
      continue;
    if (shown == position)
      return knob.offset;
    ++shown;
  }
  // -1 is returned when position reaches past the knobs that are shown.
  return -1;
}

} // namespace cv9::dsp
