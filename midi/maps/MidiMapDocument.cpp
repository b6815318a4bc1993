// The MIDI-map document.
#include "midi/maps/MidiMapDocument.h"

#include <optional>

namespace cv9 {

namespace {

using json = nlohmann::json;

constexpr int kNumTargets = 189;
constexpr int kUpperToneFirst = 17; // the first tone parameter of each tone is never a target
constexpr int kLowerToneFirst = 66;
constexpr const char* kActionNames[2] = {"patchPrev", "patchNext"};
constexpr const char* kActionLabels[2] = {"Patch Prev", "Patch Next"};

// Takes int64 so values read from JSON can be checked before narrowing; 17 and 66 are refused
// although they lie within 0..188.
bool IsTarget(std::int64_t t) { return t >= 0 && t < kNumTargets && t != kUpperToneFirst && t != kLowerToneFirst; }

// An integer member (not 74.0, not true) in lo..hi.
std::optional<std::int32_t> IntegerIn(const json& object, const char* key, std::int64_t lo, std::int64_t hi)
{
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer())
    return std::nullopt;
  // An unsigned value above hi is refused before get<int64_t>, where a value above the int64
  // maximum would otherwise wrap to a negative number.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
    return std::nullopt;
  const std::int64_t v = it->get<std::int64_t>();
  if (v < lo || v > hi)
    return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::string TextOf(const json& object, const char* key)
{
  const auto it = object.find(key);
  // A missing or non-string member reads as empty text, which matches no format, kind or action
  // name.
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The elements of "assignments" that are objects.
template <class F>
void ForEachEntry(const json& doc, F&& f)
{
  if (!doc.is_object())
    return;
  const auto it = doc.find("assignments");
  if (it == doc.end() || !it->is_array())
    return;
  for (const json& entry : *it)
    if (entry.is_object())
      f(entry);
}

} // namespace

bool IsMidiMapDocument(const json& doc)
{
  // Either marker alone is enough; the writer below emits both.
  return doc.is_object() && (TextOf(doc, "format") == kMidiMapFormat || TextOf(doc, "kind") == kMidiMapKind);
}

std::vector<MidiMapAssignment> ReadMidiMapAssignments(const json& doc)
{
  std::vector<MidiMapAssignment> out;
  ForEachEntry(doc, [&](const json& entry) {
    const auto target = IntegerIn(entry, "paramIdx", 0, kNumTargets - 1);
    const auto cc = IntegerIn(entry, "cc", 0, 127);
    // Both paramIdx and cc must be usable; an entry that fails either is dropped without affecting
    // the others.
    if (target && cc && IsTarget(*target))
      out.push_back({*target, *cc});
  });
  return out;
}

std::vector<MidiMapAction> ReadMidiMapActions(const json& doc)
{
  std::vector<MidiMapAction> out;
  ForEachEntry(doc, [&](const json& entry) {
    // An entry with both "paramIdx" and "action" is seen by both readers, so it can give an
    // assignment and an action.
    const std::string action = TextOf(entry, "action");
    const auto cc = IntegerIn(entry, "cc", 0, 127);
    // The cc test in the loop condition skips the entry when cc is missing or out of range; an
    // unknown action name adds nothing.
    for (std::int32_t a = 0; a < 2 && cc; ++a)
      if (action == kActionNames[a])
        out.push_back({a, *cc});
  });
  return out;
}

json MakeMidiMapDocument(const std::array<std::int32_t, 189>& ccForTarget, const std::array<std::int32_t, 2>& actionCc,
                         const std::function<std::string(int)>& paramName, std::string_view pluginVersion)
{
  json assignments = json::array();
  for (int t = 0; t < kNumTargets; ++t) {
    const std::int32_t cc = ccForTarget[static_cast<std::size_t>(t)];
    // Controllers stored for 17 or 66 are dropped here, and paramName is called only for the
    // entries actually written.
    if (IsTarget(t) && cc >= 0 && cc <= 127)
      assignments.push_back({{"paramIdx", t}, {"cc", cc}, {"paramName", paramName(t)}});
  }
  for (int a = 0; a < 2; ++a) {
    const std::int32_t cc = actionCc[static_cast<std::size_t>(a)];
    if (cc >= 0 && cc <= 127)
      assignments.push_back({{"action", kActionNames[a]}, {"cc", cc}, {"paramName", kActionLabels[a]}});
  }
  // "version" is always 1 here, and the readers above never check it.
  return json{{"format", kMidiMapFormat},
              {"kind", kMidiMapKind},
              {"version", 1},
              {"pluginVersion", std::string(pluginVersion)},
              {"assignments", std::move(assignments)}};
}

} // namespace cv9
