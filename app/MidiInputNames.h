// The MIDI input choice of the standalone program as "settings.ini" stores it: "off" (or empty),
// "all inputs (merged)", one port name, or several joined by TAB characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cv9 {

inline constexpr char kMidiInputsOff[] = "off";
inline constexpr char kAllMidiInputs[] = "all inputs (merged)";
// A name some systems give the program's own input; never opened as a merged input.
inline constexpr char kVirtualMidiInput[] = "virtual input";

// No names for "", "off"; else the pieces between TABs, empty pieces dropped.
std::vector<std::string> SplitMidiInputNames(std::string_view text);
// "off" for no names; else the names with one TAB between them.
std::string JoinMidiInputNames(const std::vector<std::string>& names);

} // namespace cv9
