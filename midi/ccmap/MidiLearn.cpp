// MIDI learn targets, request parsing and the state text.
#include "midi/ccmap/MidiLearn.h"

#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "io/BoundedJson.h"

#include "params/ParamIndex.h"

namespace cv9 {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Reads an integer member as int32 and gives -1 when it is missing, not of integer type (74.0,
// true, "74") or out of range; a negative value within 32 bits, such as -5, passes through
// unchanged, so callers still need their own range checks.
std::int32_t IntField(const nlohmann::json& doc, const char* key)
{
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_number_integer())
    return -1;
  // Unsigned values are checked before conversion: 3000000000 is above the int32 maximum and gives
  // -1.
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ? static_cast<std::int32_t>(u)
                                                                                     : -1;
  }
  const auto i = it->get<std::int64_t>();
  return i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()
             ? static_cast<std::int32_t>(i)
             : -1;
}

// Matches the "op" text exactly against the table, so case matters and any other text gives kNone.
MidiLearnRequest::Op OpFromName(std::string_view name)
{
  using Op = MidiLearnRequest::Op;
  struct Row {
    std::string_view name;
    Op op;
  };
  static constexpr Row kOps[] = {{"setActive", Op::kSetActive}, {"selectTarget", Op::kSelectTarget},
                                 {"assign", Op::kAssign},       {"clearTarget", Op::kClearTarget},
                                 {"clearAll", Op::kClearAll},   {"save", Op::kSave},
                                 {"load", Op::kLoad},           {"setDefault", Op::kSetDefault}};
  for (const Row& row : kOps)
    if (row.name == name)
      return row.op;
  return Op::kNone;
}

} // namespace

int LearnTargetToActionIndex(std::int32_t target)
{
  if (target == kLearnTargetPatchPrev)
    return 0;
  if (target == kLearnTargetPatchNext)
    return 1;
  return -1;
}

bool IsLearnTarget(std::int32_t target)
{
  if (LearnTargetToActionIndex(target) >= 0)
    return true;
  // Every sound parameter index counts except the reserved one of each tone block; the two actions
  // were accepted above.
  return target >= 0 && target < kNumSoundParams && target != kUpperToneBase + kToneReserved &&
         target != kLowerToneBase + kToneReserved;
}

MidiLearnRequest ParseMidiLearnRequest(const void* data, int size)
{
  MidiLearnRequest request;
  // A null or empty payload gives the default request: kNone, active false and both integers -1.
  if (!data || size <= 0)
    return request;
  nlohmann::json doc;
  const std::string_view text(static_cast<const char*>(data), static_cast<std::size_t>(size));
  if (!ParseJsonBounded(text, doc) || !doc.is_object())
    return request;
  // A missing or non-string "op" leaves kNone, but "active", "paramIdx" and "cc" are still read.
  if (const auto it = doc.find("op"); it != doc.end() && it->is_string())
    request.op = OpFromName(it->get_ref<const std::string&>());
  if (const auto it = doc.find("active"); it != doc.end() && it->is_boolean())
    request.active = it->get<bool>();
  request.paramIdx = IntField(doc, "paramIdx");
  request.cc = IntField(doc, "cc");
  return request;
}

std::string MidiLearnStateJson(const CcMapState& map)
{
  // Insertion order: the page reads "assignments" in ascending target order.
  nlohmann::ordered_json assignments = nlohmann::ordered_json::object();
  for (int t = 0; t < CcMapState::kNumTargets; ++t) {
    const std::int32_t cc = map.ccForTarget[t].load(kRelaxed);
    // Writes any value in 0..127, so a controller 120..127 stored in the map still shows here
    // although it drives nothing; -1 (unassigned) is skipped.
    if (cc >= 0 && cc <= 127)
      assignments[std::to_string(t)] = cc;
  }
  for (int a = 0; a < CcMapState::kNumActions; ++a) {
    const std::int32_t cc = map.actionCc[a].load(kRelaxed);
    if (cc >= 0 && cc <= 127)
      assignments[std::to_string(a == 0 ? kLearnTargetPatchPrev : kLearnTargetPatchNext)] = cc;
  }
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["active"] = map.learnActive.load(kRelaxed);
  const std::int32_t target = map.learnTarget.load(kRelaxed);
  // A negative learn target, -1 when nothing is selected, is written as JSON null rather than as a
  // number.
  if (target >= 0)
    doc["selectedParamIdx"] = target;
  else
    doc["selectedParamIdx"] = nullptr;
  doc["assignments"] = std::move(assignments);
  return doc.dump();
}

} // namespace cv9
