// The text note script of the renderer: one note per line,
// "TIME_SECONDS NOTE VELOCITY DURATION_SECONDS [CHANNEL]", '#' starts a comment.
#pragma once

#include "tools/render/NoteEvent.h"

#include <string>
#include <string_view>

namespace cv9::render {

// Parses a whole script. VELOCITY is a MIDI velocity 1..127, CHANNEL a MIDI channel 1..16 (1 when
// omitted). On failure returns false and sets error to a message naming the line; notes is cleared.
bool parseNoteScript(std::string_view text, Performance& out, std::string& error);

} // namespace cv9::render
