// MIDI learn: what a controller can be learned for, the page's requests and the state sent back.
//
// MidiLearnRequest payload: a JSON object {"op": ..., ...}; "setActive" reads "active" (boolean),
// "selectTarget" and "clearTarget" read "paramIdx", "assign" reads "paramIdx" and "cc". An integer
// field counts only when present, of integer type and within 32 bits; otherwise it is -1.
// MidiLearnState: {"active":bool,"selectedParamIdx":int|null,"assignments":{"<target>":cc,...}}
// with the sound-parameter targets in ascending order, then "10000" and "10001".
#pragma once

#include <cstdint>
#include <string>

#include "midi/ccmap/CcMapState.h"

namespace cv9 {

// Learn targets beyond the sound parameters: the two patch-step actions.
inline constexpr std::int32_t kLearnTargetPatchPrev = 10000;
inline constexpr std::int32_t kLearnTargetPatchNext = 10001;

// 10000 -> 0 ("patchPrev"), 10001 -> 1 ("patchNext"), anything else -> -1.
int LearnTargetToActionIndex(std::int32_t target);
// A sound parameter a controller may be learned for (0..188 but the two reserved tone
// parameters) or one of the two actions.
bool IsLearnTarget(std::int32_t target);

struct MidiLearnRequest {
  enum class Op {
    kNone, // not a JSON object, or an operation this side does not handle
    kSetActive,
    kSelectTarget,
    kAssign,
    kClearTarget,
    kClearAll,
    kSave,
    kLoad,
    kSetDefault
  };
  Op op = Op::kNone;
  bool active = false;
  std::int32_t paramIdx = -1;
  std::int32_t cc = -1;
};

MidiLearnRequest ParseMidiLearnRequest(const void* data, int size);

std::string MidiLearnStateJson(const CcMapState& map);

} // namespace cv9
