// Notes as MIDI messages.
#include "tools/render/Performance.h"

#include <algorithm>
#include <cmath>

namespace cv9::render {

// The note-on goes at time and the note-off duration later, with status 0x80 and data2 0. Velocity
// is rounded onto 1..127, for example 0.5 becomes lround(63.5) = 64. Zero is raised to 1, since a
// note-on with velocity 0 would act as a note-off in MIDI.
void addNote(Performance& performance, double time, int note, double velocity, double duration, int channel)
{
  const auto key = static_cast<std::uint8_t>(std::clamp(note, 0, 127));
  const auto ch = static_cast<std::uint8_t>(std::clamp(channel, 0, 15));
  const auto vel = static_cast<std::uint8_t>(std::clamp(std::lround(velocity * 127.0), 1L, 127L));
  performance.events.push_back({time, static_cast<std::uint8_t>(0x90 | ch), key, vel});
  performance.events.push_back({time + duration, static_cast<std::uint8_t>(0x80 | ch), key, 0});
}

// Note-offs are events too, so the latest time is the end of the last note. An empty performance
// gives 2.0, and events at negative times never lower end below 0.
double defaultRenderSeconds(const Performance& performance)
{
  double end = 0.0;
  for (const MidiEvent& e : performance.events)
    end = std::max(end, e.time);
  return end + 2.0;
}

} // namespace cv9::render
