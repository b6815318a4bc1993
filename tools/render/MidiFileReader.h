// Reads the channel messages of a Standard MIDI File (format 0 or 1, tempo changes honoured) for
// the offline renderer, which sends them to the plug-in as a host would, and its SysEx messages for
// cv9-mks; meta events are skipped.
#pragma once

#include "tools/render/Performance.h"

#include <cstdint>
#include <span>
#include <string>

namespace cv9::render {

// On failure returns false with a message in error and leaves out empty.
bool readMidiFile(std::span<const std::uint8_t> bytes, Performance& out, std::string& error);

} // namespace cv9::render
