// A note of an offline render: start, key, velocity, length and MIDI channel; plus the performance
// events a MIDI file may carry.
#pragma once

#include <vector>

namespace cv9::render {

struct NoteEvent {
  double time = 0.0;     // seconds
  int note = 60;         // 0..127
  double velocity = 1.0; // 0..1
  double duration = 0.0; // seconds
  int channel = 0;       // 0-based MIDI channel
};

enum class ControlKind { PitchBend, Pressure, SustainPedal };

struct ControlEvent {
  double time = 0.0;
  ControlKind kind = ControlKind::PitchBend;
  double value = 0.0; // bend -1..1, pressure 0..1, pedal 0 or 1
};

struct Performance {
  std::vector<NoteEvent> notes;
  std::vector<ControlEvent> controls;
};

} // namespace cv9::render
