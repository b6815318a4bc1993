// The renderer's inputs and output: note scripts, MIDI files, the command line and the WAV layout.
#include "tools/render/MidiFileReader.h"
#include "tools/render/NoteScript.h"
#include "tools/render/RenderCommandLine.h"
#include "tools/render/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace cv9::render;

namespace {

// The performance holds exactly these events, in this order.
void expectEvents(const Performance& p, std::span<const MidiEvent> expected)
{
  // ASSERT stops the test on a count mismatch, so the loop never reads past the end of either
  // sequence.
  ASSERT_EQ(p.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Times are compared as doubles within a few ulps; each failure message gives the index of the
    // event that differs.
    EXPECT_DOUBLE_EQ(p.events[i].time, expected[i].time) << i;
    EXPECT_EQ(p.events[i].status, expected[i].status) << i;
    EXPECT_EQ(p.events[i].data1, expected[i].data1) << i;
    EXPECT_EQ(p.events[i].data2, expected[i].data2) << i;
  }
}

} // namespace

TEST(NoteScript, ParsesNotesAndRejectsBadLines)
{
  Performance p;
  std::string error;
  // The script covers a comment line, a blank line, leading spaces and a tab, a trailing comment,
  // CRLF and exponent notation; the optional fifth field is the channel.
  ASSERT_TRUE(parseNoteScript("# demo\n0 60 127 1.5\n\n  0.25\t64 64 0.5 2 # comment\n1e-1 0 1 0\r\n", p, error))
      << error;
  // Each note as its note-on and note-off, on its channel (1-based in the script).
  const MidiEvent expected[] = {{0.0, 0x90, 60, 127}, {1.5, 0x80, 60, 0}, {0.25, 0x91, 64, 64},
                                {0.75, 0x81, 64, 0},  {0.1, 0x90, 0, 1},  {0.1, 0x80, 0, 0}};
  // The note-on status is 0x90 plus (channel - 1), and the note-off status is 0x80 plus (channel -
  // 1) with velocity 0, at time plus duration. So channel 2 gives 0x91 and 0x81, with the off at
  // 0.25 + 0.5 = 0.75.
  expectEvents(p, expected);
  // The default length is 3.5 s for this script, whose latest note-off is at 1.5 s.
  EXPECT_DOUBLE_EQ(defaultRenderSeconds(p), 3.5);

  // Each bad script is paired with its exact error. Line numbers start at 1 and count blank lines,
  // as the leading newline in the "sixty" case shows; "nan" and "inf" are rejected as non-numbers,
  // not as out of range.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"0 60 100", "line 1: expected TIME NOTE VELOCITY DURATION [CHANNEL]"},
      {"0 60 100 1 1 9", "line 1: expected TIME NOTE VELOCITY DURATION [CHANNEL]"},
      {"\n0 sixty 100 1", "line 2: \"sixty\" is not a number"},
      {"-1 60 100 1", "line 1: time must not be negative"},
      {"0 128 100 1", "line 1: note must be a whole number 0..127"},
      {"0 60.5 100 1", "line 1: note must be a whole number 0..127"},
      {"0 60 0 1", "line 1: velocity must be above 0 and at most 127"},
      {"0 60 200 1", "line 1: velocity must be above 0 and at most 127"},
      {"0 60 100 -2", "line 1: duration must not be negative"},
      {"0 60 100 1 17", "line 1: channel must be a whole number 1..16"},
      {"0 60 100 nan", "line 1: \"nan\" is not a number"},
      {"0 60 100 inf", "line 1: \"inf\" is not a number"},
  };
  for (const Bad& b : bad) {
    Performance out;
    EXPECT_FALSE(parseNoteScript(b.text, out, error)) << b.text;
    EXPECT_EQ(error, b.message) << b.text;
    // A failed parse leaves no partial events in the output performance.
    EXPECT_TRUE(out.events.empty());
  }
}

namespace {

// This file is shared by the reader test and the fuzz test, which mutates copies of it.
std::vector<std::uint8_t> smallMidiFile()
{
  // Format 1, 96 ticks per quarter: a tempo track (120 bpm, then 60 bpm at tick 192) and a note
  // track with running status, a sustain pedal and a bend.
  return {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    1,    0,    2,    0,    96,   'M',
          'T',  'r',  'k',  0,    0,    0,    15,   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // 500000 us
          0x81, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,                                     // at 192: 1000000 us
          'M',  'T',  'r',  'k',  0,    0,    0,    28,   0x00, 0x90, 60,   100,              // note on
          0x00, 64,   80,                                                                     // running status
          0x60, 0x80, 60,   0,                                                                // 96: off 60
          0x00, 0xB0, 64,   127,                                                              // pedal down
          0x81, 0x40, 0x90, 64,   0, // 288: note on velocity 0 = off 64
          0x00, 0xE0, 0x00, 0x60,    // bend
          0x00, 0xFF, 0x2F, 0x00};
}

} // namespace

TEST(MidiFileReader, ReadsChannelMessagesThroughTheTempoMap)
{
  const auto bytes = smallMidiFile();
  Performance p;
  std::string error;
  ASSERT_TRUE(readMidiFile(bytes, p, error)) << error;
  // Every channel message as the file has it (running status expanded); 192 ticks at 120 bpm
  // (1 s), then 96 ticks at 60 bpm (1 s).
  const MidiEvent expected[] = {{0.0, 0x90, 60, 100}, {0.0, 0x90, 64, 80}, {0.5, 0x80, 60, 0},
                                {0.5, 0xB0, 64, 127}, {2.0, 0x90, 64, 0},  {2.0, 0xE0, 0x00, 0x60}};
  // The note-off at tick 96 is half of the 192 ticks at 120 bpm, so it falls at 0.5 s. Tick 288
  // comes 1 s at 120 bpm plus 96 ticks at 60 bpm (another 1 s), so 2.0 s. The velocity-0 note-on
  // stays a 0x90 event, and no meta event appears among the events.
  expectEvents(p, expected);

  // Removing the last 10 bytes ends the data before the second track's declared length; the reader
  // names the track, counting from 1.
  std::vector<std::uint8_t> truncated(bytes.begin(), bytes.end() - 10);
  EXPECT_FALSE(readMidiFile(truncated, p, error));
  EXPECT_EQ(error, "MIDI track 2 is truncated");
  // Four bytes carrying another file type's tag fail the header check.
  EXPECT_FALSE(readMidiFile(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}, p, error));
  EXPECT_EQ(error, "not a Standard MIDI File (no MThd header)");
}

TEST(MidiFileReader, KeepsSysExMessagesWhole)
{
  // A complete message, one split into an F0 and an F7 continuation event, and an F7 escape.
  const std::vector<std::uint8_t> bytes = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,    1,
                                           0xE0, 'M',  'T',  'r',  'k',  0,    0,    0,    27,   0x00, 0xF0, 0x05, 0x41,
                                           0x42, 0x00, 0x20, 0xF7, 0x81, 0x40, 0xF0, 0x02, 0x41, 0x10, 0x00, 0xF7, 0x02,
                                           0x20, 0xF7, 0x00, 0xF7, 0x01, 0x55, 0x00, 0xFF, 0x2F, 0x00};
  Performance p;
  std::string error;
  ASSERT_TRUE(readMidiFile(bytes, p, error)) << error;
  // Only two messages reach p.sysEx: the continuation's bytes are joined onto the message its F0
  // began, and the escape's data does not become a SysEx message.
  EXPECT_EQ(p.sysEx, (std::vector<std::vector<std::uint8_t>>{{0xF0, 0x41, 0x42, 0x00, 0x20, 0xF7},
                                                             {0xF0, 0x41, 0x10, 0x20, 0xF7}}));
}

TEST(RenderInputs, FuzzedInputsNeverCrash)
{
  // A fixed seed, so any input that fails can be reproduced.
  std::mt19937 rng(4242);
  const auto midi = smallMidiFile();
  const std::string script = "0 60 100 1\n0.5 64 90 0.5 2\n# x\n1 67 80 0.25\n";
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::uint8_t> m = midi;
    std::string s = script;
    // Each copy gets one to six random byte changes, and a quarter of the MIDI copies are also cut
    // to a random length, possibly zero.
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      m[rng() % m.size()] = static_cast<std::uint8_t>(rng());
      s[rng() % s.size()] = static_cast<char>(rng());
    }
    if (rng() % 4 == 0)
      m.resize(rng() % m.size());
    Performance p;
    std::string error;
    // A successful read must still yield only channel messages (status 0x80 to 0xEF) with 7-bit
    // data bytes and no negative time. The script parse is only required to return.
    if (readMidiFile(m, p, error)) {
      for (const MidiEvent& e : p.events)
        ASSERT_TRUE(e.time >= 0.0 && e.status >= 0x80 && e.status < 0xF0 && e.data1 < 128 && e.data2 < 128);
    }
    parseNoteScript(s, p, error);
  }
}

TEST(RenderCommandLine, OptionsAndErrors)
{
  {
    RenderOptions o;
    RenderCommandLine cl(o);
    // This covers both forms, --out=o.wav and a name followed by its value. --set may repeat, and
    // the pairs are kept in the order given.
    const char* argv[] = {"cv9-render", "--notes",   "n.txt", "--out=o.wav", "--rate", "44100", "--oversampling",
                          "4",          "--seconds", "2.5",   "--set",       "29=0.5", "--set", "30=1"};
    std::string error;
    ASSERT_TRUE(cl.parse(14, argv, error)) << error;
    EXPECT_EQ(o.notesPath, "n.txt");
    EXPECT_EQ(o.outPath, "o.wav");
    EXPECT_EQ(o.rate, 44100);
    EXPECT_EQ(o.oversampling, 4);
    EXPECT_EQ(o.seconds, 2.5);
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[1], (std::pair<int, double>(30, 1.0)));
  }
  struct Bad {
    std::vector<const char*> args;
    const char* error;
  } bad[] = {
      {{"--notes", "n"}, "--out is required"},
      {{"--out", "o"}, "give exactly one of --notes and --midi"},
      {{"--notes", "n", "--midi", "m", "--out", "o"}, "give exactly one of --notes and --midi"},
      {{"--notes", "n", "--out", "o", "--oversampling", "3"}, "--oversampling must be 1, 2 or 4"},
      {{"--notes", "n", "--out", "o", "--rate", "48k"}, "--rate must be a whole number of Hz from 8000 to 768000"},
      {{"--notes", "n", "--out", "o", "--seconds", "0"}, "--seconds must be above 0 and at most 600"},
      {{"--notes", "n", "--out", "o", "--set", "29"}, "--set expects INDEX=NORMALIZED, got \"29\""},
      {{"--notes", "n", "--out", "o", "--set", "200=0.5"}, "--set 200=0.5: index must be 0..188 and the value 0..1"},
      {{"--notes", "n", "--out", "o", "--set"}, "--set needs a value (INDEX=NORMALIZED)"},
      {{"--notes", "n", "--out", "o", "--loud"}, "unknown option \"--loud\""},
  };
  // Each case starts from fresh options and a fresh parser, with the program name put first as
  // argv[0].
  for (const Bad& b : bad) {
    RenderOptions o;
    RenderCommandLine cl(o);
    std::vector<const char*> argv = {"cv9-render"};
    argv.insert(argv.end(), b.args.begin(), b.args.end());
    std::string error;
    EXPECT_FALSE(cl.parse(static_cast<int>(argv.size()), argv.data(), error)) << b.error;
    EXPECT_EQ(error, b.error);
  }
  // Other parts of the program add their own options.
  RenderOptions o;
  RenderCommandLine cl(o);
  double tempo = 0.0;
  // addOption registers an option with its value name and help text; the callback gets the value
  // and returns whether it was accepted.
  cl.addOption("--tempo", "BPM", "host tempo", [&](std::string_view v, std::string&) {
    tempo = std::stod(std::string(v));
    return true;
  });
  const char* argv[] = {"cv9-render", "--notes", "n", "--out", "o", "--tempo", "90"};
  std::string error;
  EXPECT_TRUE(cl.parse(7, argv, error)) << error;
  EXPECT_EQ(tempo, 90.0);
  // usage() lists the added option together with its value name.
  EXPECT_NE(cl.usage().find("--tempo BPM"), std::string::npos);

  // ... and their own kind of input.
  RenderOptions o2;
  RenderCommandLine withInput(o2);
  std::string inPath;
  withInput.addOption("--in", "IN.wav", "audio to run through", [&](std::string_view v, std::string&) {
    inPath = std::string(v);
    return true;
  });
  // addInputCheck makes --in one more input kind. The exactly-one rule then counts it, and the
  // error message names it alongside --notes and --midi.
  withInput.addInputCheck("--in", [&] { return !inPath.empty(); });
  const char* fromAudio[] = {"cv9-render", "--in", "a.wav", "--out", "o"};
  EXPECT_TRUE(withInput.parse(5, fromAudio, error)) << error;
  const char* both[] = {"cv9-render", "--in", "a.wav", "--notes", "n", "--out", "o"};
  EXPECT_FALSE(withInput.parse(7, both, error));
  EXPECT_EQ(error, "give exactly one of --notes, --midi and --in");
}

TEST(WavWriter, FloatStereoLayout)
{
  const std::vector<float> samples = {0.5f, -0.25f, 1.0f, 0.0f};
  const std::string wav = makeWavFile(samples, 44100);
  // 58 bytes of headers and chunks, plus four 4-byte float samples. Samples are interleaved left
  // and right, so this is two frames.
  ASSERT_EQ(wav.size(), 58u + 16u);
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, wav.data() + at, 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, wav.data() + at, 2);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size counts everything after the chunk's own 8-byte header.
  EXPECT_EQ(u32(4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 3u); // IEEE float
  EXPECT_EQ(u16(22), 2u);
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u16(34), 32u);
  EXPECT_EQ(wav.substr(38, 4), "fact");
  // The fact chunk holds the frame count: four samples over two channels.
  EXPECT_EQ(u32(46), 2u); // frames
  EXPECT_EQ(wav.substr(50, 4), "data");
  EXPECT_EQ(u32(54), 16u);
  // Sample data starts at offset 58, so offset 62 is the second sample, the first frame's right
  // channel.
  float second = 0.0f;
  std::memcpy(&second, wav.data() + 62, 4);
  EXPECT_EQ(second, -0.25f);
}
