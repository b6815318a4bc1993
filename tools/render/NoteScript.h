// The text note script of the renderer: one note per line,
// "TIME_SECONDS NOTE VELOCITY DURATION_SECONDS [CHANNEL]", '#' starts a comment.
#pragma once

#include "tools/render/Performance.h"

#include <string>
#include <string_view>

namespace cv9::render {

// Parses a whole script into note-ons and note-offs. VELOCITY is a MIDI velocity 1..127 (a fraction
// is rounded), CHANNEL a MIDI channel 1..16 (1 when omitted). On failure returns false and sets
// error to a message naming the line; out is cleared.
bool parseNoteScript(std::string_view text, Performance& out, std::string& error);

} // namespace cv9::render
