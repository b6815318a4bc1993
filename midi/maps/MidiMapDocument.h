// The MIDI-map document (".cvm"): the whole CC map (the controller of each assigned sound parameter
// and of the two patch-step actions) as a small JSON object, its readers and the document the
// writer saves. Readers never throw: anything missing, of the wrong type or out of range is skipped.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cv9 {

inline constexpr const char* kMidiMapFormat = "com.corvel9.midi-map";
inline constexpr const char* kMidiMapKind = "midi-map";
inline constexpr const char* kMidiMapExtension = ".cvm";
inline constexpr const char* kDefaultMidiMapFileName = "default-midi-map.cvm";

struct MidiMapAssignment {
  std::int32_t target; // 0..188 except 17 and 66
  std::int32_t cc;     // 0..127
};

struct MidiMapAction {
  std::int32_t actionIndex; // 0 "patchPrev", 1 "patchNext"
  std::int32_t cc;          // 0..127
};

// An object whose "format" is the map format, or else whose "kind" is "midi-map" (either alone is
// enough). Anything that is not an object is not a map.
bool IsMidiMapDocument(const nlohmann::json& doc);

// The usable entries of "assignments", in file order.
std::vector<MidiMapAssignment> ReadMidiMapAssignments(const nlohmann::json& doc);
std::vector<MidiMapAction> ReadMidiMapActions(const nlohmann::json& doc);

// The document of a CC map: parameter entries for every target whose controller is 0..127 (never 17
// or 66) in ascending order, then "patchPrev", then "patchNext" when theirs is 0..127.
// `paramName` gives the declared name of a target (written for people, never read back).
nlohmann::json MakeMidiMapDocument(const std::array<std::int32_t, 189>& ccForTarget,
                                   const std::array<std::int32_t, 2>& actionCc,
                                   const std::function<std::string(int)>& paramName, std::string_view pluginVersion);

} // namespace cv9
