// Reads the notes, pitch bend, pressure, modulation and sustain pedal of a Standard MIDI File
// (format 0 or 1, tempo changes honoured) for the offline renderer.
#pragma once

#include "tools/render/NoteEvent.h"

#include <cstdint>
#include <span>
#include <string>

namespace cv9::render {

// On failure returns false with a message in error and leaves out empty.
bool readMidiFile(std::span<const std::uint8_t> bytes, Performance& out, std::string& error);

} // namespace cv9::render
