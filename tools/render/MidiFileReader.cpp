// Standard MIDI File parsing: chunks, running status, meta and SysEx events (kept whole), the
// tempo map.
#include "tools/render/MidiFileReader.h"

#include <algorithm>
#include <vector>

namespace cv9::render {

namespace {

// A bounds-checked cursor: any short read sets failed and every later read returns 0, so a run of
// fields can be read and failed tested once.
struct Reader {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  bool failed = false;

  // Tests failed first, so a failed reader reports no bytes available.
  bool has(std::size_t n) const { return !failed && data.size() - pos >= n && pos <= data.size(); }
  std::uint8_t byte()
  {
    if (!has(1)) {
      failed = true;
      return 0;
    }
    return data[pos++];
  }
  // Big-endian: be(2) over bytes 01 E0 gives 480.
  std::uint32_t be(int n)
  {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
      v = (v << 8) | byte();
    return v;
  }
  // A variable-length quantity of at most four 7-bit bytes: 81 00 gives 128; a fourth byte that
  // still has its top bit set marks the reader failed.
  std::uint32_t varLen()
  {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = byte();
      v = (v << 7) | (b & 0x7Fu);
      if (!(b & 0x80u))
        return v;
    }
    failed = true;
    return 0;
  }
  void skip(std::size_t n)
  {
    if (!has(n))
      failed = true;
    else
      pos += n;
  }
};

// A channel message or, with status 0, a tempo change.
struct RawEvent {
  std::uint64_t tick;
  // Position in file order, breaking ties between events at the same tick, also across tracks.
  std::uint32_t order;
  std::uint8_t status;
  std::uint8_t data1;
  std::uint8_t data2;
  // Microseconds per quarter note, read only when status is 0.
  std::uint32_t tempo;
};

} // namespace

bool readMidiFile(std::span<const std::uint8_t> bytes, Performance& out, std::string& error)
{
  // Cleared first so every failure path leaves out empty.
  out = Performance{};
  Reader r{bytes};
  // 14 bytes cover the chunk id, its length and the six-byte header body.
  if (!r.has(14) || r.be(4) != 0x4D546864u) { // "MThd"
    error = "not a Standard MIDI File (no MThd header)";
    return false;
  }
  const std::uint32_t headerLength = r.be(4);
  const std::uint32_t format = r.be(2);
  const std::uint32_t trackCount = r.be(2);
  const std::uint32_t division = r.be(2);
  if (r.failed || headerLength < 6 || format > 1) {
    error = format > 1 ? "MIDI file format 2 is not supported" : "bad MIDI file header";
    return false;
  }
  // Bit 15 of the division selects SMPTE timing; otherwise the value is ticks per quarter note.
  if (division & 0x8000u) {
    error = "SMPTE time division is not supported";
    return false;
  }
  if (division == 0) {
    error = "bad MIDI file header: a time division of 0 ticks per quarter note";
    return false;
  }
  // Extra bytes of a header longer than six are skipped.
  r.skip(headerLength - 6);

  std::vector<RawEvent> events;

  std::vector<std::vector<std::uint8_t>> sysExMessages;
  std::uint32_t order = 0;
  for (std::uint32_t track = 0; track < trackCount; ++track) {
    if (!r.has(8)) {
      error = "MIDI file ends before track " + std::to_string(track + 1);
      return false;
    }
    const std::uint32_t id = r.be(4);
    const std::uint32_t length = r.be(4);
    if (!r.has(length)) {
      error = "MIDI track " + std::to_string(track + 1) + " is truncated";
      return false;
    }
    // Decrementing the unsigned counter (wrapping at 0) undoes the loop's increment, so unknown
    // chunks don't count toward trackCount.
    if (id != 0x4D54726Bu) { // not "MTrk": skip unknown chunks
      r.skip(length);
      --track;
      if (r.pos >= bytes.size())
        break;
      continue;
    }
    // The track reader is bounded to this chunk, so a malformed track cannot read into the next
    // one.
    Reader t{bytes.subspan(r.pos, length)};
    r.skip(length);
    std::uint64_t tick = 0;
    // Running status carries across events within a track and restarts at 0 for each track.
    std::uint8_t status = 0;
    std::vector<std::uint8_t> sysEx;
    bool sysExOpen = false;
    while (t.pos < t.data.size() && !t.failed) {
      tick += t.varLen();
      std::uint8_t b = t.byte();
      if (b == 0xFF) {
        const std::uint8_t type = t.byte();
        const std::uint32_t len = t.varLen();
        // A three-byte tempo meta event is stored as a status-0 event; End of Track stops the
        // track even if bytes remain.
        if (type == 0x51 && len == 3) {
          events.push_back({tick, order++, 0, 0, 0, t.be(3)});
        } else {
          if (type == 0x2F)
            break;
          t.skip(len);
        }
        continue;
      }
      if (b == 0xF0 || b == 0xF7) {
        const std::uint32_t len = t.varLen();
        if (!t.has(len)) {
          t.failed = true;
          break;
        }
        const auto body = t.data.subspan(t.pos, len);
        t.skip(len);
        // With running status cleared, a data byte right after a SysEx event is reported as having
        // no status.
        status = 0;
        // An F0 event starts a message; F7 events continue an open one (or escape other bytes).
        if (b == 0xF0) {
          sysEx.assign(1, 0xF0);
          sysExOpen = true;
        }
        if (sysExOpen) {
          sysEx.insert(sysEx.end(), body.begin(), body.end());
          // A message is complete when it ends in F7: F0 with body 41 10 F7 yields F0 41 10 F7; an
          // F7 event with no open message adds nothing.
          if (!sysEx.empty() && sysEx.back() == 0xF7) {
            sysExMessages.push_back(sysEx);
            sysExOpen = false;
          }
        }
        continue;
      }
      int d1 = 0;
      if (b & 0x80u) {
        status = b;
        d1 = t.byte();
      } else {
        if (!status) {
          error = "MIDI track " + std::to_string(track + 1) + " has data without a status byte";
          return false;
        }
        d1 = b;
      }
      const int kind = status & 0xF0;
      // Program change and channel pressure carry one data byte, all others two.
      const bool twoBytes = kind != 0xC0 && kind != 0xD0;
      const int d2 = twoBytes ? t.byte() : 0;
      if (kind != 0xF0) // system messages have no place in a track: their bytes are skipped
        events.push_back(
            {tick, order++, status, static_cast<std::uint8_t>(d1 & 0x7F), static_cast<std::uint8_t>(d2 & 0x7F), 0});
    }
    if (t.failed) {
      error = "MIDI track " + std::to_string(track + 1) + " is malformed";
      return false;
    }
  }

  // Sorting by tick with order as tie-break merges the tracks into one timeline that keeps file
  // order at equal ticks.
  std::stable_sort(events.begin(), events.end(), [](const RawEvent& a, const RawEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });

  // Ticks to seconds through the tempo map.
  double seconds = 0.0;
  std::uint64_t lastTick = 0;
  // Starts at 500000 µs per quarter: with division 480 a tick lasts 0.5/480 s.
  double secondsPerTick = 0.5 / division;
  for (const RawEvent& e : events) {
    // Time advances at the rate in force before this event; with division 480 and a tempo of
    // 250000 at tick 960, tick 960 falls at 1.0 s and each later tick adds 0.25/480 s.
    seconds += static_cast<double>(e.tick - lastTick) * secondsPerTick;
    lastTick = e.tick;
    if (e.status == 0)
      secondsPerTick = e.tempo / 1e6 / division;
    else
      out.events.push_back({seconds, e.status, e.data1, e.data2});
  }
  out.sysEx = std::move(sysExMessages);
  return true;
}

} // namespace cv9::render
