// The 378 declarations: one table of representative rows from every block, and the rules that hold
// for all of them.
#include "DeclaredParams.h"

#include "core/iparams/ParamDeclarations.h"
#include "params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using cv9::test::DeclaredParam;
using iplug::IParam;

// One expected row, compared field by field with the declared parameter. A null firstText marks a
// continuous row, and the loop then expects GetStepped() to be false. A non-null firstText makes
// it expect a stepped parameter and check the texts at both ends.
struct DeclCase {
  int index;
  const char* name;
  const char* group;
  const char* label;
  iplug::EParamUnit unit;
  const char* type; // "enum" or "float"
  // The range, step and default are compared with EXPECT_EQ, not a tolerance, so each must be
  // written as the same double the declaration produces; for example, 20352.1 for ENV1 Attack has
  // to match bit for bit.
  double min, max, step, def;
  bool automatable;
  // For enums, firstText is the display text of value 0 and lastText is the text of NEnums() - 1.
  // For Key Mode, with range 0..3, those are values 0 and 3, "Whole" and "Dual".
  const char* firstText; // enums: display text of value 0 and of the last value
  const char* lastText;
};

// Short aliases so that each row fits on one line; every row uses one of these three units.
constexpr auto kC = iplug::kUnitCustom;
constexpr auto kHz = iplug::kUnitFrequency;
constexpr auto kDB = iplug::kUnitDB;

// The first row of each block and one from each sub-group, up to the last index, 377. Rows 17 and
// 66 are the two Reserved parameters and are not automatable. From 189 on, every CC Map row has
// the range -1..127 with a step of 1 and a default of -1, and none can be automated.
TEST(ParamDeclarations, RowsOfEveryBlock)
{
  const DeclCase cases[] = {
      {0, "Master", "", "dB", kDB, "float", -30, 0, 0.5, -12, true, nullptr, nullptr},
      {1, "Tune", "Master", "cents", kC, "float", -100, 100, 0.1, 0, true, nullptr, nullptr},
      {2, "Dynamics Sens", "Master", "", kC, "float", 0, 1, 0.001, 1, true, nullptr, nullptr},
      {3, "Key Mode", "Patch", "", kC, "enum", 0, 3, 1, 0, true, "Whole", "Dual"},
      {4, "Split Point", "Patch", "note", kC, "float", 21, 108, 1, 60, true, nullptr, nullptr},
      {5, "Balance", "Patch", "", kC, "float", 0, 1, 0.001, 0.5, true, nullptr, nullptr},
      {6, "Octave Shift", "Patch", "", kC, "enum", 0, 4, 1, 2, true, "-2", "+2"},
      {7, "Assign Mode", "Patch", "", kC, "enum", 0, 4, 1, 3, true, "Solo", "Poly-2"},
      {10, "Portamento", "Patch", "ms", kC, "float", 0, 2645, 0.1, 0, true, nullptr, nullptr},
      {11, "Bend Range", "Patch", "st", kC, "float", 0, 12.5, 0.1, 2, true, nullptr, nullptr},
      {15, "LFO2 Rate", "Patch", "Hz", kHz, "float", 0.016, 16, 0.001, 1, true, nullptr, nullptr},
      {16, "AT Mode", "Patch", "", kC, "enum", 0, 1, 1, 0, true, "VCO", "VCF"},
      {17, "Upper Reserved", "Upper Reserved", "", kC, "enum", 0, 1, 1, 0, false, "Reserved", "Reserved"},
      {18, "Upper VCO Key Follow", "Upper Key Follow", "", kC, "float", 0, 1, 0.001, 1, true, nullptr, nullptr},
      {21, "Upper VCO1 Range", "Upper VCO1", "", kC, "enum", 0, 4, 1, 2, true, "32'", "2'"},
      {24, "Upper VCO2 Range", "Upper VCO2", "", kC, "enum", 0, 6, 1, 3, true, "LOW", "HI"},
      {25, "Upper VCO2 Wave", "Upper VCO2", "", kC, "enum", 0, 3, 1, 1, true, "Triangle", "Noise"},
      {26, "Upper VCO2 Fine", "Upper VCO2", "cents", kC, "float", -50, 50, 0.1, 0, true, nullptr, nullptr},
      {28, "Upper HPF Cutoff", "Upper HPF", "Hz", kHz, "float", 20, 1550, 0.01, 30, true, nullptr, nullptr},
      {29, "Upper VCF Cutoff", "Upper VCF", "Hz", kHz, "float", 5, 30000, 0.01, 4000, true, nullptr, nullptr},
      {33, "Upper VCF Env Amount", "Upper VCF", "oct", kC, "float", 0, 9.1168, 0.001, 0, true, nullptr, nullptr},
      {38, "Upper ENV1 Attack", "Upper ENV1", "ms", kC, "float", 2, 20352.1, 0.1, 10, true, nullptr, nullptr},
      {43, "Upper ENV1 Dynamics", "Upper ENV1", "", kC, "enum", 0, 1, 1, 0, true, "On", "Off"},
      {47, "Upper ENV2 Release", "Upper ENV2", "ms", kC, "float", 0.1, 20000, 0.1, 300, true, nullptr, nullptr},
      {50, "Upper LFO Rate", "Upper LFO", "Hz", kC, "float", 0.02, 65.11, 0.01, 5, true, nullptr, nullptr},
      {51, "Upper LFO Wave", "Upper LFO", "", kC, "enum", 0, 4, 1, 0, true, "Triangle", "Random"},
      {53, "Upper VCO Mod LFO", "Upper VCO Mod", "st", kC, "float", 0, 61, 0.001, 0, true, nullptr, nullptr},
      {55, "Upper Pulse Width", "Upper PWM", "%", kC, "float", 0, 50, 0.1, 50, true, nullptr, nullptr},
      {57, "Upper PWM Source", "Upper PWM", "", kC, "enum", 0, 2, 1, 1, true, "ENV-1", "KBD"},
      {61, "Upper Cross Mod Polarity", "Upper XMod", "", kC, "enum", 0, 1, 1, 0, true, "NRM", "INV"},
      {62, "Upper VCO Sync", "Upper Sync", "", kC, "enum", 0, 2, 1, 0, true, "Off", "2->1"},
      {64, "Upper Dynamics Level", "Upper Dynamics", "", kC, "float", 0, 1, 0.001, 0.7, true, nullptr, nullptr},
      {65, "Upper ENV Reset", "Upper Dynamics", "", kC, "enum", 0, 1, 1, 0, true, "On", "Off"},
      {66, "Lower Reserved", "Lower Reserved", "", kC, "enum", 0, 1, 1, 0, false, "Reserved", "Reserved"},
      {67, "Lower VCO Key Follow", "Lower Key Follow", "", kC, "float", 0, 1, 0.001, 1, true, nullptr, nullptr},
      {78, "Lower VCF Cutoff", "Lower VCF", "Hz", kHz, "float", 5, 30000, 0.01, 4000, true, nullptr, nullptr},
      {114, "Lower ENV Reset", "Lower Dynamics", "", kC, "enum", 0, 1, 1, 0, true, "On", "Off"},
      {115, "Oversampling", "Settings", "", kC, "enum", 0, 2, 1, 0, true, "Off", "4x"},
      {116, "Polyphony", "Settings", "", kC, "enum", 0, 4, 1, 0, true, "8", "24"},
      {117, "FX 1 Type", "Effects", "", kC, "enum", 0, 15, 1, 0, true, "Off", "(reserved)"},
      {118, "FX 1 P0", "Effects", "", kC, "float", 0, 1, 0.001, 0, true, nullptr, nullptr},
      {136, "FX 3 P0", "Effects", "", kC, "float", 0, 1, 0.001, 0, true, nullptr, nullptr},
      {153, "FX 5 Type", "Effects", "", kC, "enum", 0, 15, 1, 0, true, "Off", "(reserved)"},
      {161, "FX 5 P7", "Effects", "", kC, "float", 0, 1, 0.001, 0, true, nullptr, nullptr},
      {162, "FX Chain Lock", "Settings", "", kC, "enum", 0, 1, 1, 0, true, "Off", "On"},
      {163, "FX 1 Bypass", "Settings", "", kC, "enum", 0, 1, 1, 0, true, "Off", "On"},
      {167, "FX 5 Bypass", "Settings", "", kC, "enum", 0, 1, 1, 0, true, "Off", "On"},
      {168, "Patch Volume", "", "dB", kDB, "float", -12, 12, 0.5, 0, true, nullptr, nullptr},
      {169, "Stereo", "Patch", "", kC, "enum", 0, 1, 1, 0, true, "Mix", "Separate"},
      {170, "Lower Octave Shift", "Patch", "", kC, "enum", 0, 4, 1, 2, true, "-2", "+2"},
      {174, "Lower Portamento", "Patch", "ms", kC, "float", 0, 2645, 0.1, 0, true, nullptr, nullptr},
      {179, "Lower LFO2 Rate", "Patch", "Hz", kHz, "float", 0.016, 16, 0.001, 1, true, nullptr, nullptr},
      {180, "Lower AT Mode", "Patch", "", kC, "enum", 0, 1, 1, 0, true, "VCO", "VCF"},
      {181, "Upper LFO Sync", "Upper LFO", "", kC, "enum", 0, 1, 1, 0, true, "Off", "On"},
      {182, "Upper LFO Sync Div", "Upper LFO", "", kC, "enum", 0, 21, 1, 8, true, "8/1", "1/64T"},
      {184, "Lower LFO Sync Div", "Lower LFO", "", kC, "enum", 0, 21, 1, 8, true, "8/1", "1/64T"},
      {185, "LFO2 Sync", "Patch", "", kC, "enum", 0, 1, 1, 0, true, "Off", "On"},
      {188, "Lower LFO2 Sync Div", "Patch", "", kC, "enum", 0, 21, 1, 8, true, "8/1", "1/64T"},
      {189, "CC Map: Master", "MIDI Learn", "", kC, "float", -1, 127, 1, -1, false, nullptr, nullptr},
      {208, "CC Map: Upper VCO Key Follow Sel", "MIDI Learn", "", kC, "float", -1, 127, 1, -1, false, nullptr, nullptr},
      {250, "CC Map: Upper Cross Mod Polarity", "MIDI Learn", "", kC, "float", -1, 127, 1, -1, false, nullptr, nullptr},
      {257, "CC Map: Lower VCO Key Follow Sel", "MIDI Learn", "", kC, "float", -1, 127, 1, -1, false, nullptr, nullptr},
      {299, "CC Map: Lower Cross Mod Polarity", "MIDI Learn", "", kC, "float", -1, 127, 1, -1, false, nullptr, nullptr},
      {377, "CC Map: Lower LFO2 Sync Div", "MIDI Learn", "", kC, "float", -1, 127, 1, -1, false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Tags each failure with the row's index, since many rows differ only in their numbers.
    SCOPED_TRACE(c.index);
    // DeclaredParam reads through std::array::at, so a row with an index past 377 throws
    // out_of_range instead of reading outside the storage.
    const IParam& p = DeclaredParam(c.index);
    EXPECT_STREQ(p.GetName(), c.name);
    EXPECT_STREQ(p.GetGroup(), c.group);
    EXPECT_STREQ(p.GetLabel(), c.label);
    EXPECT_EQ(p.Unit(), c.unit);
    EXPECT_STREQ(p.GetTypeName(), c.type);
    EXPECT_EQ(p.GetMin(), c.min);
    EXPECT_EQ(p.GetMax(), c.max);
    EXPECT_EQ(p.GetStep(), c.step);
    EXPECT_EQ(p.GetDefault(), c.def);
    EXPECT_EQ(p.GetCanAutomate(), c.automatable);
    // Ties stepping to the row giving texts, so an enum row written without texts, or a float row
    // with texts, fails here.
    EXPECT_EQ(p.GetStepped(), c.firstText != nullptr);
    if (c.firstText) {
      EXPECT_STREQ(p.GetDisplayText(0), c.firstText);
      EXPECT_STREQ(p.GetDisplayText(p.NEnums() - 1), c.lastText);
    }
  }
}

// Unlike the first test, which checks only the two ends, this one checks every text of the listed
// enums. Among them are 9, 12, 19, 20, 22, 31 and 186, which are not in the first table.
TEST(ParamDeclarations, EnumeratedTextsInFull)
{
  struct TextsCase {
    int index;
    std::vector<std::string> texts;
  };
  const TextsCase cases[] = {
      {117,
       {"Off", "Synth Chorus", "Studio Chorus", "Digital Chorus", "Delay", "Phaser", "Flanger", "EQ", "Compressor",
        "Distortion", "Reverb", "Pitch Chorus", "Arpeggiator", "(reserved)", "(reserved)", "(reserved)"}},
      {186, {"8/1", "4/1",   "2/1",  "1/1",  "1/2.",  "1/2",   "1/4.", "1/2T",  "1/4",   "1/8.", "1/4T",
             "1/8", "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/64.", "1/32T", "1/64", "1/64T"}},
      {3, {"Whole", "Split-2", "Split-1", "Dual"}},
      {9, {"MIDI", "On", "Off"}},
      {12, {"Wide", "Norm", "Off"}},
      {19, {"VCO-1", "Off", "VCO-2"}},
      {20, {"NRM", "Off", "INV"}},
      {22, {"Triangle", "Sawtooth", "Pulse", "Square"}},
      {31, {"ENV-1", "ENV-2"}},
      {51, {"Triangle", "Saw Up", "Saw Down", "Square", "Random"}},
      {62, {"Off", "1->2", "2->1"}},
      {116, {"8", "12", "16", "20", "24"}},
  };
  for (const auto& c : cases) {
    const IParam& p = DeclaredParam(c.index);
    // ASSERT returns from the whole test body on a count mismatch. The later cases are then
    // skipped, and the text loop never indexes past c.texts.
    ASSERT_EQ(p.NEnums(), static_cast<int>(c.texts.size())) << c.index;
    for (int v = 0; v < p.NEnums(); ++v)
      EXPECT_STREQ(p.GetDisplayText(v), c.texts[static_cast<std::size_t>(v)].c_str()) << c.index << " value " << v;
  }
  // Row 182 declares a default of 8. In the 22-entry list checked for 186, index 8 is "1/4" (8/1,
  // 4/1, 2/1, 1/1, 1/2., 1/2, 1/4., 1/2T, 1/4).
  EXPECT_EQ(DeclaredParam(182).GetDisplay(), "1/4") << "a sync division at its default";
  // Checks the text for a given value rather than the current one. Value 14 of a 16-entry FX type
  // list, as checked in full for 117, is one of the three trailing "(reserved)" entries.
  EXPECT_EQ(DeclaredParam(126).GetDisplayForValue(14), "(reserved)");
}

// Rules that hold for every parameter, so a slip in any one row shows.
TEST(ParamDeclarations, EveryParameter)
{
  // Collects every name, so that a second parameter with the same name is caught at its own index.
  std::set<std::string> names;
  int longNames = 0;
  for (int i = 0; i < cv9::kNumParams; ++i) {
    SCOPED_TRACE(i);
    const IParam& p = DeclaredParam(i);
    const std::size_t length = std::strlen(p.GetName());
    // Names are capped at 32 characters, and names of exactly 32 are counted so that an unexpected
    // one changes the total checked at the end.
    EXPECT_LE(length, 32u);
    longNames += length == 32;
    // insert().second is false when the name is already in the set.
    EXPECT_TRUE(names.insert(p.GetName()).second) << "duplicate name " << p.GetName();

    // The descriptor table is a second, independent declaration. The IParam must agree with it on
    // the range, the default and the stepping.
    const cv9::ParamDescriptor& d = cv9::GetParamDescriptor(i);
    EXPECT_EQ(p.GetMin(), d.min);
    EXPECT_EQ(p.GetMax(), d.max);
    EXPECT_EQ(p.GetDefault(), d.defaultValue);
    EXPECT_EQ(p.GetStepped(), d.stepped);
    // The step count is compared only for stepped parameters, since NEnums has no meaning to check
    // for a continuous one.
    if (d.stepped) {
      EXPECT_EQ(p.NEnums(), d.stepCount);
    }

    // Each tone block begins with its Reserved parameter, which are rows 17 and 66 in the table
    // above.
    const bool reserved = i == cv9::kUpperToneBase || i == cv9::kLowerToneBase;
    // Everything below the CC Map block is automatable except the two Reserved entries. Every CC
    // Map entry (189 onward in the table) is not automatable.
    EXPECT_EQ(p.GetCanAutomate(), !reserved && i < cv9::kCcMapBase);
    // Each CC Map entry mirrors the parameter kCcMapBase below it. For example, 377 - 189 = 188,
    // so 377 must be named "CC Map: " followed by the name of 188, "Lower LFO2 Sync Div".
    if (i >= cv9::kCcMapBase) {
      EXPECT_EQ(std::string(p.GetName()), std::string("CC Map: ") + DeclaredParam(i - cv9::kCcMapBase).GetName());
    }
  }
  // Each of these four names exactly hits the limit: for example, "CC Map: " is 8 characters and
  // "Upper VCO Key Follow Sel" is 24, giving 32.
  EXPECT_EQ(longNames, 4) << "208, 250, 257 and 299";
}

TEST(ParamDeclarations, ToneParamNames)
{
  // A tone parameter's name is its section and its short name joined by one space.
  EXPECT_EQ(cv9::MakeToneParamName("Upper", "VCF Cutoff"), "Upper VCF Cutoff");
}

} // namespace
