// The knob modes: jump, pickup and scaling.
#include "midi/ccmap/KnobModes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "io/DocumentFreeJson.h"

namespace cv9 {

namespace {

// How close the parameter must still be to the value this controller left it at for the
// controller to count as its last mover.
constexpr double kUnmovedTolerance = 1e-9;

} // namespace

KnobMode KnobModeFromStored(std::int32_t mode)
{
  return mode == kKnobJump || mode == kKnobPickup ? static_cast<KnobMode>(mode) : kKnobScaling;
}

KnobMode KnobModeFromUiPrefs(std::string_view prefsJson)
{
  // Read without a JSON document: this runs while an instance is made (see DocumentFreeJson.h).
  struct Visitor final : FlatJsonVisitor {
    void TopValue(std::string_view key, const FlatJsonValue& v) override
    {
      if (key == "knobMode")
        mode = v.kind != FlatJsonValue::kString ? kKnobScaling
               : v.text == "jump"               ? kKnobJump
               : v.text == "pickup"             ? kKnobPickup
                                                : kKnobScaling;
    }
    KnobMode mode = kKnobScaling;
  } visitor;
  try {
    return !prefsJson.empty() && ReadFlatJson(prefsJson, visitor) ? visitor.mode : kKnobScaling;
  } catch (const std::bad_alloc&) {
    // As text that does not parse.
    return kKnobScaling;
  }
}

KnobStep StepKnob(KnobMode mode, int v, int prev, double lastSet, double ref, double cur)
{
  const bool unmoved = lastSet >= 0.0 && std::fabs(cur - lastSet) <= kUnmovedTolerance;
  KnobStep step;
  if (mode == kKnobJump) {
    step.set = true;
    step.value = v / 127.0;
    step.storeScaleRef = true;
    step.scaleRef = step.value;
  } else if (mode == kKnobPickup) {
    // Picked up when this controller was the last to move the parameter, when the knob meets
    // the parameter within half a step, or when it passed the parameter since its last message.
    const double pos = 127.0 * cur;
    const bool picked =
        unmoved || std::fabs(v - pos) <= 0.5 || (prev >= 0 && std::min(v, prev) <= pos && pos <= std::max(v, prev));
    step.set = picked;
    step.value = picked ? v / 127.0 : 0.0;
    step.forgetLastSet = !picked;
  } else {
    // Moving up spreads the range above the reference over the knob travel left to 127; moving
    // down scales toward 0. The first message after a reset only records the knob position.
    const double r = ref >= 0.0 && unmoved ? ref : cur;
    step.storeScaleRef = true;
    step.scaleRef = r;
    if (prev >= 0 && v != prev) {
      const int d = v - prev;
      double n = d > 0 ? r + static_cast<double>(d) / (127 - prev) * (1.0 - r) : r + static_cast<double>(d) / prev * r;
      // The ends of the knob are the ends of the range, without rounding in between.
      if (v == 127)
        n = 1.0;
      else if (v == 0)
        n = 0.0;
      step.set = true;
      step.value = std::clamp(n, 0.0, 1.0);
      step.scaleRef = step.value;
    }
  }
  return step;
}

} // namespace cv9
