// How a slot's eight values are laid out as the knobs of its effect: per effect type, which value
// each shown knob edits and when it is shown. The CC map, the layout dump and the page agree on it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cv9::dsp {

inline constexpr int kNumFxLayoutTypes = 13; // effect types 0..12; 13..15 have no row
inline constexpr int kMaxFxKnobs = 8;

// The knob is shown only while slot value paramOffset, read as an enumeration of enumCount entries,
// is entry enumIdx. paramOffset -1: always shown.
struct FxKnobVisibleWhen {
  std::int32_t paramOffset;
  std::int32_t enumIdx;
  std::int32_t enumCount;
};

struct FxKnob {
  std::int32_t offset; // the slot value (0..7) the knob edits
  FxKnobVisibleWhen visibleWhen;
};

struct FxKnobLayoutRow {
  std::int32_t knobCount;
  std::array<FxKnob, kMaxFxKnobs> knobs; // display order; unused entries {0, {-1, 0, 0}}
};

extern const std::array<FxKnobLayoutRow, kNumFxLayoutTypes> FxKnobLayout;

// Whether a knob is shown for the slot's current normalized values.
bool FxKnobShown(const FxKnob& knob, std::span<const double, kMaxFxKnobs> slotValues);

// The slot value edited by the knob at position (0-based) among the knobs currently shown for
// effectType, or -1 when the type has no row or fewer knobs are shown.
int FxKnobParamOffset(int effectType, std::span<const double, kMaxFxKnobs> slotValues, int position);

} // namespace cv9::dsp
