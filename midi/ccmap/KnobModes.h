// How a controller moves its parameter in the three knob modes: the decision for one target and
// one controller message, from the target's memory and the parameter's current value.
#pragma once

#include <cstdint>
#include <string_view>

namespace cv9 {

enum KnobMode : std::int32_t { kKnobJump = 0, kKnobPickup = 1, kKnobScaling = 2 };

// Any stored mode outside 0..2 counts as scaling.
KnobMode KnobModeFromStored(std::int32_t mode);

// The "knobMode" member of the UI preferences ("jump", "pickup", anything else or no preferences:
// scaling). Text that does not parse counts as no preferences.
KnobMode KnobModeFromUiPrefs(std::string_view prefsJson);

struct KnobStep {
  bool set = false;           // the parameter takes `value`
  double value = 0.0;         // normalized
  bool storeScaleRef = false; // the target's scaling reference becomes `scaleRef`
  double scaleRef = -1.0;
  bool forgetLastSet = false; // the controller no longer counts as the parameter's last mover
};

// v: the controller value 0..127; prev: the target's last value (-1 none); lastSet: the
// normalized value this controller last left the parameter at (-1 none); ref: the scaling
// reference (-1 none); cur: the parameter's normalized value now.
KnobStep StepKnob(KnobMode mode, int v, int prev, double lastSet, double ref, double cur);

} // namespace cv9
