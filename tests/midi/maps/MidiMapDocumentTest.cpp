// The MIDI-map document's readers on one table of documents, and what the writer leaves out.
#include <gtest/gtest.h>

#include "midi/maps/MidiMapDocument.h"

namespace cv9 {
namespace {

using json = nlohmann::json;

// What the readers returned for one document: the recogniser's answer, then (target, cc) and
// (actionIndex, cc) pairs in the order read, so a whole case compares with a single ==.
struct Read {
  bool isMap;
  std::vector<std::pair<int, int>> assignments;
  std::vector<std::pair<int, int>> actions;
};

Read ReadAll(const json& doc)
{
  // Each reader is called whatever IsMidiMapDocument says; the "neither" case shows assignments
  // are still read from a document that is not recognised.
  Read r{IsMidiMapDocument(doc), {}, {}};
  for (const MidiMapAssignment& a : ReadMidiMapAssignments(doc))
    r.assignments.emplace_back(a.target, a.cc);
  for (const MidiMapAction& a : ReadMidiMapActions(doc))
    r.actions.emplace_back(a.actionIndex, a.cc);
  return r;
}

TEST(MidiMapDocument, ReadersTakeOnlyUsableEntries)
{
  struct Case {
    const char* what;
    const char* text;
    Read expected;
  };
  // Either the format string or the kind "midi-map" marks a map. An entry is kept only with an
  // integer paramIdx that is a target (17, 66, 189 and -1 are not) and an integer cc in 0..127.
  // Floats, strings, bools, missing fields, unknown or numeric actions and values too big for the
  // field are skipped. An entry with both an action and a paramIdx lands in both lists, patchPrev
  // reads as action 0 and patchNext as 1, and a wrongly typed paramName does not matter.
  const std::vector<Case> cases = {
      {"format alone",
       R"({"format":"com.corvel9.midi-map","assignments":[{"paramIdx":29,"cc":74}]})",
       {true, {{29, 74}}, {}}},
      {"kind alone, any format",
       R"({"format":"other","kind":"midi-map","assignments":[{"paramIdx":0,"cc":0}]})",
       {true, {{0, 0}}, {}}},
      {"right format, any kind", R"({"format":"com.corvel9.midi-map","kind":"patch"})", {true, {}, {}}},
      {"neither",
       R"({"format":"com.corvel9.patch","kind":"patch","assignments":[{"paramIdx":1,"cc":2}]})",
       {false, {{1, 2}}, {}}},
      {"wrong-typed recognisers", R"({"format":3,"kind":["midi-map"]})", {false, {}, {}}},
      {"an array", R"([{"paramIdx":1,"cc":2}])", {false, {}, {}}},
      {"a number", "5", {false, {}, {}}},
      {"no assignments", R"({"kind":"midi-map"})", {true, {}, {}}},
      {"assignments not an array", R"({"kind":"midi-map","assignments":{"paramIdx":1,"cc":2}})", {true, {}, {}}},
      {"skipped entries",
       R"({"kind":"midi-map","assignments":[
          {"paramIdx":17,"cc":5},{"paramIdx":66,"cc":5},{"paramIdx":189,"cc":5},{"paramIdx":-1,"cc":5},
          {"paramIdx":3,"cc":128},{"paramIdx":3,"cc":-1},{"paramIdx":3,"cc":74.0},{"paramIdx":3.0,"cc":74},
          {"paramIdx":"3","cc":74},{"paramIdx":3,"cc":true},{"paramIdx":3},{"cc":5},
          {"action":1,"cc":5},{"action":"patchUp","cc":5},{"action":"patchPrev","cc":128},
          {"paramIdx":18446744073709551615,"cc":5},{"paramIdx":3,"cc":18446744073709551615},
          7,"x",null,[1,2]]})",
       {true, {}, {}}},
      {"kept entries in file order",
       R"({"kind":"midi-map","assignments":[
          {"paramIdx":188,"cc":120},{"action":"patchNext","cc":127},{"paramIdx":16,"cc":1,"paramName":7},
          {"action":"patchPrev","cc":20},{"paramIdx":16,"cc":2},{"action":"patchNext","cc":21,"paramIdx":5}]})",
       {true, {{188, 120}, {16, 1}, {16, 2}, {5, 21}}, {{1, 127}, {0, 20}, {1, 21}}}},
  };
  for (const Case& c : cases) {
    const Read r = ReadAll(json::parse(c.text));
    // The case's name goes with every failure so the failing row of the table can be told apart.
    EXPECT_EQ(r.isMap, c.expected.isMap) << c.what;
    EXPECT_EQ(r.assignments, c.expected.assignments) << c.what;
    EXPECT_EQ(r.actions, c.expected.actions) << c.what;
  }
}

TEST(MidiMapDocument, WriterLeavesOutUnassignedAndNonTargets)
{
  // One slot per parameter index 0..188; -1 marks a parameter with no controller.
  std::array<std::int32_t, 189> cc;
  cc.fill(-1);
  cc[0] = 7;
  cc[17] = 8; // never a target
  cc[66] = 9; // never a target
  cc[188] = 127;
  // Not a 7-bit controller number, so the writer drops it like the -1 slots.
  cc[100] = 128; // out of range
  // Per the expected document, {-1, 0} holds one cc per action in reader order: patchPrev (-1) is
  // unassigned and left out, patchNext gets cc 0. The lambda supplies each paramName and "9.9"
  // becomes pluginVersion.
  const json doc = MakeMidiMapDocument(
      cc, {-1, 0}, [](int i) { return "P" + std::to_string(i); }, "9.9");
  // Object keys may come in any order under json equality, but the assignments array is ordered:
  // parameters by index first, then actions.
  const json expected = json::parse(R"({"assignments":[
      {"cc":7,"paramIdx":0,"paramName":"P0"},{"cc":127,"paramIdx":188,"paramName":"P188"},
      {"action":"patchNext","cc":0,"paramName":"Patch Next"}],
      "format":"com.corvel9.midi-map","kind":"midi-map","pluginVersion":"9.9","version":1})");
  EXPECT_EQ(doc, expected);
  // What the writer saves, the readers take back.
  const Read back = ReadAll(doc);
  EXPECT_TRUE(back.isMap);
  // The round trip gives back exactly the two parameter pairs and the one action that were
  // written.
  EXPECT_EQ(back.assignments, (std::vector<std::pair<int, int>>{{0, 7}, {188, 127}}));
  EXPECT_EQ(back.actions, (std::vector<std::pair<int, int>>{{1, 0}}));
}

} // namespace
} // namespace cv9
