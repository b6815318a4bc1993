// MIDI-map files through the plug-in: the writer's exact bytes, loading with its checks, saving and
// making default with the scripted dialogs, a failed write that keeps the old file, and the default
// map every instrument instance starts with; the factory set's two controller maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "io/WholeFile.h"
#include "midi/maps/MidiMapDocument.h"
#include "params/ParamIndex.h"
#include "platform/Folders.h"
#include "presets/FactoryTable.h"
#include "tests/core/plugin/MidiTestSupport.h"
#include "tests/platform/ChildProcess.h"

namespace cv9::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Reads in binary so bytes compare exactly; a missing file yields an empty string.
std::string ReadText(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates missing folders first; binary mode keeps the text byte for byte with no newline
// translation.
void WriteText(const fs::path& path, const std::string& text)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The writer's exact output: keys sorted alphabetically at both levels, two-space indent, a
// trailing newline, parameters before the action entry, and a name on each entry.
const char* const kThreeEntryMap = R"({
  "assignments": [
    {
      "cc": 74,
      "paramIdx": 29,
      "paramName": "Upper VCF Cutoff"
    },
    {
      "cc": 71,
      "paramIdx": 78,
      "paramName": "Lower VCF Cutoff"
    },
    {
      "action": "patchNext",
      "cc": 20,
      "paramName": "Patch Next"
    }
  ],
  "format": "com.corvel9.midi-map",
  "kind": "midi-map",
  "pluginVersion": "1.0.23",
  "version": 1
}
)";

struct MapRig : MidiRig {
  using MidiRig::MidiRig;
  // Each rig's files live inside its own sandbox, so tests never share a maps folder.
  fs::path Folder() { return host.Sandbox().Root() / "maps"; }
  // The controller each target and action has now (-1: none), and the stored plain value of 120.
  int Cc(int target) { return host.P().CcMap().ccForTarget[target].load(); }
  int ActionCc(int a) { return host.P().CcMap().actionCc[a].load(); }
  double StoredCc(int target) { return host.P().GetParam(CcMapParam(target))->Value(); }
  // Returns the last action-result reply, or a null json when there is none, which compares
  // unequal to any expected object, so a missing reply fails.
  json LastResult()
  {
    const auto results = Json(kMsgTagMidiLearnActionResult);
    return results.empty() ? json() : results.back();
  }
};

TEST(Corvel9MidiMapFiles, TheWriterSavesTheExactDocument)
{
  MapRig rig;
  auto& p = rig.host.P();
  p.SetParamCc(29, 74);
  p.SetParamCc(78, 71);
  p.SetParamCc(kUpperToneBase, 5); // not a target: never written
  // 125 is above 119, so it is kept in the parameter but left out of the file; only the two
  // cutoffs and action 1 (patchNext) are written.
  p.SetParamCc(40, 125);           // stored, but drives nothing: not written
  p.SetActionCc(1, 20);
  const fs::path path = rig.Folder() / "three.cvm";
  std::string error;
  ASSERT_TRUE(p.WriteMidiMapFile(path.string(), error)) << error;
  const std::string text = ReadText(path);
  EXPECT_EQ(text, kThreeEntryMap);
  // The length check catches a difference in trailing whitespace even when the diff output hides
  // it.
  EXPECT_EQ(text.size(), 397u);
}

TEST(Corvel9MidiMapFiles, LoadReplacesTheMapOnlyWithARecognisedDocument)
{
  // actions holds the controllers of action 0 (patchPrev) and action 1 (patchNext) afterwards,
  // matching ActionCc(0) and ActionCc(1) below.
  struct Case {
    const char* what;
    const char* text;                    // nullptr: no such file
    json reply;                          // without "filePath"
    std::vector<std::pair<int, int>> cc; // target -> controller afterwards
    std::pair<int, int> actions;
  };
  // Before each load: target 3 has controller 9, "patchPrev" controller 8.
  const std::vector<Case> cases = {
      {"a map",
       R"({"kind":"midi-map","assignments":[{"paramIdx":5,"cc":1},{"paramIdx":5,"cc":2},
          {"paramIdx":6,"cc":121},{"action":"patchNext","cc":122},{"action":"patchPrev","cc":30}]})",
       {{"op", "load"}, {"status", "ok"}},
       {{3, -1}, {5, 2}, {6, -1}},
       {30, -1}},
      {"recognised without assignments",
       R"({"format":"com.corvel9.midi-map"})",
       {{"op", "load"}, {"status", "ok"}},
       {{3, -1}},
       {-1, -1}},
      {"a JSON array",
       R"([{"paramIdx":5,"cc":1}])",
       {{"op", "load"}, {"status", "error"}, {"message", "Not a Corvel9 MIDI map file (.cvm)"}},
       {{3, 9}, {5, -1}},
       {8, -1}},
      {"a number",
       "42",
       {{"op", "load"}, {"status", "error"}, {"message", "Not a Corvel9 MIDI map file (.cvm)"}},
       {{3, 9}},
       {8, -1}},
      {"another document",
       R"({"format":"com.corvel9.patch","assignments":[{"paramIdx":5,"cc":1}]})",
       {{"op", "load"}, {"status", "error"}, {"message", "Not a Corvel9 MIDI map file (.cvm)"}},
       {{3, 9}, {5, -1}},
       {8, -1}},
  };
  // A fresh rig per case so that each load starts from the same two assignments.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapRig rig;
    auto& p = rig.host.P();
    p.SetParamCc(3, 9);
    p.SetActionCc(0, 8);
    const fs::path path = rig.Folder() / "in.cvm";
    WriteText(path, c.text);
    // The queued answer is what the load's file dialog returns, so the load reads this path.
    rig.dialogs.QueueAnswer(path.string());
    rig.host.Page().Clear();
    p.Request(R"({"op":"load"})");
    json expected = c.reply;
    // Only a successful reply carries the chosen path, so it is added here rather than repeated in
    // every case.
    if (expected["status"] == "ok")
      expected["filePath"] = path.string();
    EXPECT_EQ(rig.LastResult(), expected);
    for (const auto& [target, cc] : c.cc)
      EXPECT_EQ(rig.Cc(target), cc) << target;
    EXPECT_EQ(rig.ActionCc(0), c.actions.first);
    EXPECT_EQ(rig.ActionCc(1), c.actions.second);
    // A successful load shows the new map on the page.
    EXPECT_EQ(rig.host.Page().Messages(kMsgTagMidiLearnState).size(), expected["status"] == "ok" ? 1u : 0u);
  }

  // A map padded beyond its cap is refused before it is read.
  MapRig rig;
  rig.host.P().SetParamCc(3, 9);
  const fs::path path = rig.Folder() / "huge.cvm";
  std::string padded = R"({"kind":"midi-map","assignments":[{"paramIdx":5,"cc":1}]})";
  padded.append(kMidiMapCap + 1 - padded.size(), ' ');
  WriteText(path, padded);
  rig.dialogs.QueueAnswer(path.string());
  rig.host.P().Request(R"({"op":"load"})");
  EXPECT_EQ(rig.LastResult(),
            (json{{"op", "load"}, {"status", "error"}, {"message", "File too large: " + path.string()}}));
  EXPECT_EQ(rig.Cc(3), 9);
  EXPECT_EQ(rig.Cc(5), -1);
}

// The factory set's two controller maps, loaded as a user loads them: the single map puts the
// panel on the upper tone only; the dual-layer map drives each tone from its own controllers.
TEST(Corvel9MidiMapFiles, TheFactoryMapsAssignWhatTheirNamesSay)
{
  // The comparisons are strict, so each block's base index itself counts as 'P'; kUpperToneBase is
  // not a target, as the writer test shows.
  const auto toneOf = [](int target) {
    if (target > kUpperToneBase && target < kUpperToneBase + kToneBlockSize)
      return 'U';
    if (target > kLowerToneBase && target < kLowerToneBase + kToneBlockSize)
      return 'L';
    return 'P';
  };
  struct Case {
    std::string file;
    int upperAssigned, lowerAssigned; // at least
  };
  // Minimum counts per tone; zero lower assignments is checked exactly, since the single map must
  // leave the lower tone alone.
  for (const Case& c : {Case{"SYSTEM-1m Map.cvm", 25, 0}, Case{"SYSTEM-1m Map dual layers.cvm", 10, 8}}) {
    SCOPED_TRACE(c.file);
    const auto row = std::find_if(kFactoryPresets.begin(), kFactoryPresets.end(),
                                  [&](const FactoryPreset& r) { return r.relativePath == c.file; });
    ASSERT_NE(row, kFactoryPresets.end()) << "at the top of the factory set";
    MapRig rig;
    const fs::path path = rig.Folder() / c.file;
    // The factory text goes through a file and the load dialog, the same path a user's load takes.
    WriteText(path, std::string(row->text));
    rig.dialogs.QueueAnswer(path.string());
    rig.host.P().Request(R"({"op":"load"})");
    EXPECT_EQ(rig.LastResult(), (json{{"op", "load"}, {"status", "ok"}, {"filePath", path.string()}}));

    // assigned counts targets per tone; tonesOfController records which tones each controller
    // reaches, so one controller driving both tones shows up as a set of size two.
    std::map<char, int> assigned;
    std::map<int, std::set<char>> tonesOfController;
    for (int target = 0; target < kNumSoundParams; ++target) {
      if (rig.Cc(target) < 0)
        continue;
      ++assigned[toneOf(target)];
      tonesOfController[rig.Cc(target)].insert(toneOf(target));
    }
    EXPECT_GE(assigned['U'], c.upperAssigned);
    if (c.lowerAssigned == 0)
      EXPECT_EQ(assigned['L'], 0) << "a whole patch plays the upper tone";
    else
      EXPECT_GE(assigned['L'], c.lowerAssigned);
    for (const auto& [cc, tones] : tonesOfController)
      EXPECT_EQ(tones.size(), 1u) << "controller " << cc << " drives both tones";
    // The low-pass cutoff knob (controller 3) is the upper tone's cutoff in both.
    EXPECT_EQ(rig.Cc(kUpperToneBase + kToneVcfCutoff), 3);
    if (c.lowerAssigned > 0) {
      EXPECT_EQ(rig.Cc(kLowerToneBase + kToneVcfCutoff), 79) << "the high-pass knob";
    }
  }
}

TEST(Corvel9MidiMapFiles, ControllersAbove119AreStoredForParametersButDriveNothing)
{
  MapRig rig;
  const fs::path path = rig.Folder() / "high.cvm";
  WriteText(path, R"({"kind":"midi-map","assignments":[{"paramIdx":6,"cc":127},{"action":"patchPrev","cc":120}]})");
  rig.dialogs.QueueAnswer(path.string());
  rig.host.P().Request(R"({"op":"load"})");
  // The parameter keeps the plain value 127, but the live cache stays -1, and the action with 120
  // is not kept at all.
  EXPECT_EQ(rig.StoredCc(6), 127.0);
  EXPECT_EQ(rig.Cc(6), -1);
  EXPECT_EQ(rig.ActionCc(0), -1);
}

TEST(Corvel9MidiMapFiles, SaveAppendsTheExtensionOnlyToANameWithout)
{
  MapRig rig;
  rig.host.P().SetParamCc(0, 1);
  const struct {
    std::string chosen;
    std::string written;
  } cases[] = {{"mymap", "mymap.cvm"}, {"notes.txt", "notes.txt"}, {"again.cvm", "again.cvm"}};
  for (const auto& c : cases) {
    rig.dialogs.QueueAnswer((rig.Folder() / c.chosen).string());
    rig.host.P().Request(R"({"op":"save"})");
    const std::string written = (rig.Folder() / c.written).string();
    EXPECT_EQ(rig.LastResult(), (json{{"op", "save"}, {"status", "ok"}, {"filePath", written}}));
    // Each save must produce a document the map check accepts, not just some file.
    EXPECT_TRUE(IsMidiMapDocument(json::parse(ReadText(written))));
  }
  // The first dialog request shows how save opens its dialog: a save dialog of the MIDI-map type,
  // with a default name, starting in the library folder.
  const auto& request = rig.dialogs.Requests().front();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.type, platform::kFileDialogMidiMap);
  EXPECT_EQ(request.name, "MidiMap.cvm");
  EXPECT_EQ(request.initialFolder, platform::LibraryFolder().string());
  EXPECT_TRUE(fs::is_directory(request.initialFolder)) << "the dialog starts in a folder that exists";
  EXPECT_FALSE(fs::exists(rig.Folder() / "notes.txt.cvm"));
}

TEST(Corvel9MidiMapFiles, ACancelledDialogAnswersCancelAndChangesNothing)
{
  MapRig rig;
  rig.host.P().SetParamCc(3, 9);
  for (const char* op : {"save", "load"}) {
    // A nullopt answer stands for the user closing the dialog; the reply is "cancel" with no
    // filePath.
    rig.dialogs.QueueAnswer(std::nullopt);
    rig.host.P().Request(std::string(R"({"op":")") + op + "\"}");
    EXPECT_EQ(rig.LastResult(), (json{{"op", op}, {"status", "cancel"}}));
  }
  EXPECT_EQ(rig.Cc(3), 9);
  // The maps folder must not exist, so a cancelled save creates nothing on disk.
  EXPECT_FALSE(fs::exists(rig.Folder()));
}

TEST(Corvel9MidiMapFiles, SetDefaultWritesTheFileThatTheNextInstanceStartsWith)
{
  {
    MapRig rig;
    auto& p = rig.host.P();
    p.SetParamCc(29, 74);
    p.SetParamCc(30, 75);
    p.SetParamCc(78, 71);
    p.SetActionCc(0, 21);
    p.SetActionCc(1, 20);
    // No answer is queued: setDefault writes to a fixed path under the config home without a
    // dialog.
    p.Request(R"({"op":"setDefault"})");
    const fs::path path = rig.host.Sandbox().ConfigHome() / "Corvel-9" / "default-midi-map.cvm";
    EXPECT_EQ(rig.LastResult(), (json{{"op", "setDefault"}, {"status", "ok"}, {"filePath", path.string()}}));
    EXPECT_EQ(rig.host.LogMessages().back(), "MidiMap: saved default map to " + path.string());
    // The running map is what it was; the file waits for the next instance.
    const std::string text = ReadText(path);
    // The callback runs on the new rig's sandbox before the instance starts, so the copied file is
    // present for that instance's startup load.
    MapRig next([text](const iplug::test::TestSandbox& box) {
      WriteText(box.ConfigHome() / "Corvel-9" / "default-midi-map.cvm", text);
    });
    const fs::path nextPath = next.host.Sandbox().ConfigHome() / "Corvel-9" / "default-midi-map.cvm";
    const auto log = next.host.LogMessages();
    // Five assignments: targets 29, 30 and 78 plus the two actions.
    EXPECT_NE(
        std::find(log.begin(), log.end(), "MidiMap: applied default map (5 assignments) from " + nextPath.string()),
        log.end());
    EXPECT_EQ(next.Cc(29), 74);
    EXPECT_EQ(next.Cc(78), 71);
    EXPECT_EQ(next.ActionCc(0), 21);
    EXPECT_EQ(next.ActionCc(1), 20);
    // Its controllers drive their targets.
    const std::vector<iplug::test::HostMidi> low{{0, 0xB0, 74, 0}}, high{{0, 0xB0, 74, 127}};
    next.host.Process(8, low);
    const double before = next.host.P().GetParam(29)->GetNormalized();
    next.host.Process(8, high);
    EXPECT_GT(next.host.P().GetParam(29)->GetNormalized(), before);
  }
}

TEST(Corvel9MidiMapFiles, ABrokenDefaultMapIsOnlyLogged)
{
  const struct {
    const char* text;
    const char* logStart;
  } cases[] = {{"{\"kind\":", "MidiMap: default map load failed ("},
               {"[1,2]", "MidiMap: "},
               {R"({"kind":"patch"})", "MidiMap: "}};
  for (const auto& c : cases) {
    MapRig rig([&](const iplug::test::TestSandbox& box) {
      WriteText(box.ConfigHome() / "Corvel-9" / "default-midi-map.cvm", c.text);
    });
    const std::string path = (rig.host.Sandbox().ConfigHome() / "Corvel-9" / "default-midi-map.cvm").string();
    const auto log = rig.host.LogMessages();
    // Only the truncated text fails to parse; the other two parse but are not maps and get the
    // "ignoring" line, while the parse failure is matched by prefix alone.
    const bool parses = std::string(c.text) != "{\"kind\":";
    const std::string expected = parses ? "MidiMap: " + path + " is not a MIDI map file, ignoring" : "";
    const auto found = std::find_if(log.begin(), log.end(), [&](const std::string& m) {
      // rfind with position 0 tests whether the line starts with the prefix.
      return parses ? m == expected : m.rfind(c.logStart, 0) == 0;
    });
    EXPECT_NE(found, log.end()) << c.text;
    // With any broken default, the instance starts with no assignments.
    EXPECT_EQ(rig.Cc(0), -1);
  }
}

// A disk that fills up while the new file is written: the old map stays byte for byte and the page
// hears the writer's error.
TEST(Corvel9MidiMapFiles, AFailedWriteKeepsTheOldFile)
{
  MapRig rig;
  auto& p = rig.host.P();
  const fs::path path = rig.Folder() / "keep.cvm";
  p.SetParamCc(0, 1);
  rig.dialogs.QueueAnswer(path.string());
  p.Request(R"({"op":"save"})");
  // The first save gives the file that the failing save must leave untouched.
  const std::string old = ReadText(path);
  ASSERT_FALSE(old.empty());

  // Sixty assignments make the new document much larger than the old one; kUpperToneBase is
  // skipped since it is not a target, and t % 100 equals t here, so every controller stays within
  // 0..119.
  for (int t = 0; t < 60; ++t)
    if (t != kUpperToneBase)
      p.SetParamCc(t, t % 100);
  rig.dialogs.QueueAnswer(path.string());
  rig.host.Page().Clear();
  // The save runs inside a child process, and its last reply, dumped as text, comes back through
  // Wait.
  testing::ChildProcess child(
      [&] {
        p.Request(R"({"op":"save"})");
        return rig.LastResult().dump();
      },
      old.size());
  const json reply = json::parse(child.Wait());
  EXPECT_EQ(reply["status"], "error");
  // The message must start with the path and an opening parenthesis; the writer's own error text
  // follows and is not compared.
  EXPECT_EQ(reply["message"].get<std::string>().rfind("Failed to write file: " + path.string() + " (", 0), 0u)
      << reply.dump();
  // A failed write leaves the earlier file byte for byte.
  EXPECT_EQ(ReadText(path), old);
}

} // namespace
} // namespace cv9::test
