// A short description of the machine's MIDI stack for the log, written once per process when the
// first plug-in object is constructed: kernel, ALSA sequencer, JACK server, RtMidi build, and the
// API the hardware ports will use. It only reads.
#pragma once

#include <functional>
#include <string>

#include "midi/ports/MidiApi.h"

namespace cv9::midi {

// Writes the probe's lines, in order, to `line`.
void ProbeMidiStack(const MidiSystemInfo& info, const std::function<void(const std::string&)>& line);

// The same for this machine, into the log.
void ProbeMidiStack();

// How many times this process has written the probe for this machine (tests check "once").
int MidiStackProbesRun();

} // namespace cv9::midi
