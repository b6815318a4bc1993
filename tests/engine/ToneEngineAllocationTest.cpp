// Voice allocation over the assign modes, hold, pedal and polyphony: one table of event scripts
// and the voice state they must leave.
#include "engine/ToneEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

using namespace cv9::dsp;

namespace {

// Each row is run on a fresh engine. `mode`, `polyphony` and `hold` are passed as they stand to
// setAssignMode, setPolyphony and setHoldMode before prepare. After the script, the engine's voice
// state must match `held`, `sustained` and `voiceOfNote`.
struct Row {
  const char* name;
  int mode;
  int polyphony;
  int hold;
  // Each word is a prefix followed by a decimal number, except alloff. A word with none of these
  // prefixes fails the test, and a prefix with no number makes std::stoi throw.
  const char* script; // on<n> off<n> pedal<0|1> hold<h> mode<m> poly<p> alloff render<samples>
  // Compared as an exact string with countByNote's output, so notes must be listed in ascending
  // order and an empty string means no voice matches.
  const char* held;   // key-held voices per note, "60x2 64x1" (ascending notes)
  const char* sustained;
  // Maps a note to the lowest-indexed key-held voice sounding it; only the notes listed are
  // checked.
  std::map<int, int> voiceOfNote; // first key-held voice of a note
};

// Renders the state as "60x2 64x1" over voices matching the predicate.
template <typename Pred>
std::string countByNote(const ToneEngine& e, Pred pred)
{
  // Keyed by note, so the output is always in ascending note order whatever the voice order. Two
  // voices on 60 and one on 64 give "60x2 64x1".
  std::map<int, int> counts;
  for (int i = 0; i < ToneEngine::kNumVoices; ++i)
    if (pred(i))
      ++counts[e.voiceNote(i)];
  // Stays empty when no voice matches the predicate, which is what a row's "" expects.
  std::string s;
  for (const auto& [note, count] : counts)
    s += (s.empty() ? "" : " ") + std::to_string(note) + "x" + std::to_string(count);
  return s;
}

// Feeds the script word by word into the engine in order. Between words, no samples are rendered
// unless a render word asks for them.
void runScript(ToneEngine& e, const std::string& script)
{
  // Words are split on whitespace, so extra spaces between words are harmless.
  std::istringstream in(script);
  std::string word;
  while (in >> word) {
    // Parses the digits after a prefix of the given length: on60 with prefix 2 gives 60, and
    // pedal1 with prefix 5 gives 1.
    auto number = [&](std::size_t prefix) { return std::stoi(word.substr(prefix)); };
    // Each rfind with position 0 is a prefix test. No two prefixes here start the same way, so the
    // order of the tests does not decide which branch a word takes.
    if (word.rfind("alloff", 0) == 0)
      e.allNotesOff();
    else if (word.rfind("on", 0) == 0)
      e.noteOn(number(2), 0.8);
    else if (word.rfind("off", 0) == 0)
      e.noteOff(number(3));
    else if (word.rfind("pedal", 0) == 0)
      e.setSustainPedal(number(5) != 0);
    else if (word.rfind("hold", 0) == 0)
      e.setHoldMode(number(4));
    else if (word.rfind("mode", 0) == 0)
      e.setAssignMode(number(4));
    else if (word.rfind("poly", 0) == 0)
      e.setPolyphony(number(4));
    else if (word.rfind("render", 0) == 0)
      for (int i = number(6); i > 0; --i)
        e.renderSample(0.0);
    else
      FAIL() << "bad script word " << word;
  }
  // The checks below read voice state directly, so at least one sample must pass after the last
  // word, even for scripts with no render word.
  e.renderSample(0.0); // carries out anything still posted
}

} // namespace

// Every row runs on both the reference and the kernel path and must leave the same state on each.
TEST(ToneEngineAllocation, EdgeCases)
{
  const Row rows[] = {
      {"poly1 ninth note takes the oldest released voice",
       3,
       8,
       0,
       "on60 on61 on62 on63 on64 on65 on66 on67 off62 off60 on70",
       "61x1 63x1 64x1 65x1 66x1 67x1 70x1",
       "",
       {{70, 0}}},
      {"poly1 ninth note takes the oldest voice when all are held",
       3,
       8,
       0,
       "on60 on61 on62 on63 on64 on65 on66 on67 on70",
       "61x1 62x1 63x1 64x1 65x1 66x1 67x1 70x1",
       "",
       {{70, 0}}},
      {"poly1 repeated note restarts its releasing voice",
       3,
       8,
       0,
       "on60 on62 off60 on64 on60",
       "60x1 62x1 64x1",
       "",
       {{60, 0}, {64, 2}}},
      {"poly1 voice above a lowered polyphony is reused for its own note",
       3,
       16,
       0,
       "on60 on61 on62 on63 on64 on65 on66 on67 on68 on69 poly8 on69",
       "60x1 61x1 62x1 63x1 64x1 65x1 66x1 67x1 68x1 69x1",
       "",
       {{69, 9}}},
      {"solo returns to the held note", 0, 8, 0, "on60 on64 off64", "60x1", "", {{60, 0}}},
      {"solo releasing an older note changes nothing", 0, 8, 0, "on60 on64 off60", "64x1", "", {{64, 0}}},
      {"solo releasing the last held note releases the voice", 0, 8, 0, "on60 on64 off60 off64", "", "", {}},
      {"solo returns to the lowest held note", 0, 8, 0, "on60 on67 on64 off64", "60x1", "", {{60, 0}}},
      {"unison1 moves the whole stack", 1, 8, 0, "on60 on64", "64x8", "", {}},
      {"unison2 one note", 2, 24, 0, "on60", "60x24", "", {}},
      {"unison2 two notes", 2, 24, 0, "on60 on62", "60x12 62x12", "", {}},
      {"unison2 three notes", 2, 24, 0, "on60 on62 on64", "60x6 62x6 64x6", "", {}},
      {"unison2 four notes", 2, 24, 0, "on60 on62 on64 on65", "60x6 62x6 64x6 65x6", "", {}},
      {"unison2 five notes", 2, 24, 0, "on60 on62 on64 on65 on67", "60x3 62x3 64x3 65x3 67x3", "", {}},
      {"unison2 nine notes",
       2,
       24,
       0,
       "on60 on61 on62 on63 on64 on65 on66 on67 on68",
       "60x1 61x1 62x1 63x1 64x1 65x1 66x1 67x1 68x1",
       "",
       {}},
      {"poly2 four notes of four", 4, 16, 0, "on60 on62 on64 on65", "60x4 62x4 64x4 65x4", "", {}},
      {"poly2 fifth note drops every stack to one",
       4,
       16,
       0,
       "on60 on62 on64 on65 on67",
       "60x1 62x1 64x1 65x1 67x1",
       "",
       {}},
      {"hold on ignores note offs", 3, 8, 1, "on60 on64 off60 off64", "60x1 64x1", "", {}},
      {"leaving hold on releases everything", 3, 8, 1, "on60 off60 on64 hold0", "", "", {}},
      {"hold off releases at once with the pedal down", 3, 8, 2, "pedal1 on60 off60", "", "", {}},
      {"hold midi sustains with the pedal", 3, 8, 0, "pedal1 on60 off60 on64", "64x1", "60x1", {}},
      {"pedal up releases sustained voices", 3, 8, 0, "pedal1 on60 off60 pedal0", "", "", {}},
      {"all notes off", 3, 8, 0, "pedal1 on60 on64 off64 alloff", "", "", {}},
      {"poly to solo does not leave keys stuck", 3, 8, 0, "on60 on64 mode0 off60 off64", "", "", {}},
      {"solo to poly and back does not revive a released note",
       0,
       8,
       0,
       "on60 mode3 off60 mode0 on62 off62",
       "",
       "",
       {}},
  };
  // The reference path comes first, and a new engine is built for each row and path, so no state
  // carries from one row to the next.
  for (bool reference : {true, false})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (reference ? " (reference)" : " (kernel)"));
      auto engine = std::make_unique<ToneEngine>();
      engine->setReferencePath(reference);
      engine->setAssignMode(row.mode);
      engine->setPolyphony(row.polyphony);
      engine->setHoldMode(row.hold);
      // Full detune for every row; the allocation rows check only notes and held or sustained
      // flags, not detune.
      engine->setUnisonDetune(1.0);
      engine->prepare(48000.0);
      runScript(*engine, row.script);
      EXPECT_EQ(countByNote(*engine, [&](int i) { return engine->voiceKeyHeld(i); }), row.held);
      EXPECT_EQ(countByNote(*engine, [&](int i) { return engine->voiceSustained(i); }), row.sustained);
      // Looks for the first voice, in index order, that is key-held on the note. found stays -1 if
      // there is none, which fails against any expected voice.
      for (const auto& [note, voice] : row.voiceOfNote) {
        int found = -1;
        for (int i = 0; i < ToneEngine::kNumVoices && found < 0; ++i)
          if (engine->voiceKeyHeld(i) && engine->voiceNote(i) == note)
            found = i;
        EXPECT_EQ(found, voice) << "note " << note;
      }
      // Every voice still held or sustained is sounding; released voices are in their release.
      for (int i = 0; i < ToneEngine::kNumVoices; ++i) {
        // Holds for every voice, including voices the row's strings do not mention: held or
        // sustained means sounding and not releasing, and any other active voice must be
        // releasing.
        if (engine->voiceKeyHeld(i) || engine->voiceSustained(i)) {
          EXPECT_TRUE(engine->voice(i).active() && !engine->voice(i).env2().isRelease()) << "voice " << i;
        } else if (engine->voice(i).active()) {
          EXPECT_TRUE(engine->voice(i).env2().isRelease()) << "voice " << i << " sounds without a key";
        }
      }
    }
}

// Reads the stack settings straight after noteOn, with no render in between.
TEST(ToneEngineAllocation, UnisonSpreadsAndMonoStackLimit)
{
  // Unison-1 at polyphony 8 and full detune: +-53 cents at the spread of a stack of 8.
  auto engine = std::make_unique<ToneEngine>();
  engine->setAssignMode(1);
  engine->setPolyphony(8);
  engine->setUnisonDetune(1.0);
  engine->prepare(48000.0);
  engine->noteOn(60, 1.0);
  // Voice i's detune is spread[i] × 53 cents; for example, voice 1 is -0.78 × 53 = -41.34 cents
  // and voice 4 is 0.32 × 53 = 16.96 cents.
  const double spread[8] = {-1.0, -0.78, -0.55, -0.32, 0.32, 0.55, 0.78, 1.0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(engine->voice(i).stackDetune(), spread[i] * 53.0, 1e-9);
    EXPECT_EQ(engine->voice(i).stackDrift(), 3.0);
  }
  // Poly-2 stacks do not drift and spread over +-12 cents.
  auto poly2 = std::make_unique<ToneEngine>();
  poly2->setAssignMode(4);
  poly2->setPolyphony(16);
  poly2->setUnisonDetune(1.0);
  poly2->prepare(48000.0);
  poly2->noteOn(60, 1.0);
  // For Poly-2, only voice 0 is checked: it sits at the lower edge, -12 cents.
  EXPECT_NEAR(poly2->voice(0).stackDetune(), -12.0, 1e-9);
  EXPECT_EQ(poly2->voice(0).stackDrift(), 0.0);

  // The mono stack holds 128 notes; repeats update, removal keeps it bounded.
  auto solo = std::make_unique<ToneEngine>();
  solo->setAssignMode(0);
  solo->prepare(48000.0);
  for (int n = 0; n < 128; ++n)
    solo->noteOn(n, 1.0);
  // A repeat of a note already on the stack must not add an entry, so the count stays at 128
  // rather than 129.
  solo->noteOn(5, 0.5);
  EXPECT_EQ(solo->monoStackCount(), 128);
  for (int n = 0; n < 128; ++n)
    solo->noteOff(n);
  EXPECT_EQ(solo->monoStackCount(), 0);
  // Once the stack is empty, lastMonoNote reports -1.
  EXPECT_EQ(solo->lastMonoNote(), -1);
}
