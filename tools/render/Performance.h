// What a render plays: MIDI channel messages at times in seconds, delivered to the plug-in as a
// host delivers them (at their sample offsets; at the same time, in the order given).
#pragma once

#include <cstdint>
#include <vector>

namespace cv9::render {

struct MidiEvent {
  double time = 0.0;          // seconds from the start
  std::uint8_t status = 0x90; // kind and channel
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
};

struct Performance {
  std::vector<MidiEvent> events;
  // The file's complete SysEx messages in the order of the file, each from F0 to F7 (a message
  // split across F0 and F7 continuation events is joined); a render does not play them.
  std::vector<std::vector<std::uint8_t>> sysEx;
};

// A note as its note-on at time and its note-off duration later: velocity 0..1 (sent as 1..127),
// channel 0..15.
void addNote(Performance& performance, double time, int note, double velocity, double duration, int channel = 0);

// Render length when none is given: the last event plus two seconds.
double defaultRenderSeconds(const Performance& performance);

} // namespace cv9::render
