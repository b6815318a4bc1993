// The controller assignments of the 189 sound parameters and the memory the knob modes keep per
// target. Read on the audio thread and changed on the UI thread, so every field is a relaxed atomic.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "params/ParamIndex.h"

namespace cv9 {

struct CcMapState {
  static constexpr int kNumTargets = kNumSoundParams;
  static constexpr int kNumActions = 2; // 0 "patchPrev", 1 "patchNext"
  // Controllers 120..127 may be stored in a CC-map parameter but never drive anything.
  static constexpr int kMaxMappedCc = 119;

  std::array<std::atomic<std::int32_t>, kNumTargets> ccForTarget{};
  std::array<std::atomic<std::int32_t>, kNumTargets> lastCcValue{};
  std::array<std::atomic<double>, kNumTargets> lastSetNorm{};
  std::array<std::atomic<double>, kNumTargets> scaleRef{};
  std::atomic<std::int32_t> knobMode{2};
  std::atomic<std::int32_t> learnTarget{-1};
  std::atomic<bool> learnActive{false};
  std::array<std::atomic<std::int32_t>, kNumActions> actionCc{};
  std::array<std::atomic<std::int32_t>, kNumActions> actionLastValue{};

  CcMapState()
  {
    for (int t = 0; t < kNumTargets; ++t) {
      ccForTarget[t].store(-1, std::memory_order_relaxed);
      ResetMemory(t);
    }
    for (int a = 0; a < kNumActions; ++a) {
      actionCc[a].store(-1, std::memory_order_relaxed);
      actionLastValue[a].store(-1, std::memory_order_relaxed);
    }
  }

  void ResetMemory(int target)
  {
    lastCcValue[target].store(-1, std::memory_order_relaxed);
    lastSetNorm[target].store(-1.0, std::memory_order_relaxed);
    scaleRef[target].store(-1.0, std::memory_order_relaxed);
  }

  // A controller below 120 that drives any target or action; such a controller loses its
  // built-in meaning.
  bool IsMapped(int cc) const
  {
    if (cc < 0 || cc > kMaxMappedCc)
      return false;
    for (const auto& c : ccForTarget)
      if (c.load(std::memory_order_relaxed) == cc)
        return true;
    for (const auto& c : actionCc)
      if (c.load(std::memory_order_relaxed) == cc)
        return true;
    return false;
  }

  // The controller a CC-map parameter's plain value names: rounded half away from zero, 0..119,
  // else -1.
  static std::int32_t ControllerFromPlain(double plain)
  {
    if (!std::isfinite(plain))
      return -1;
    const double r = std::round(plain);
    return r >= 0.0 && r <= kMaxMappedCc ? static_cast<std::int32_t>(r) : -1;
  }
};

} // namespace cv9
