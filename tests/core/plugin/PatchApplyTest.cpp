// Applying patch documents on a headless instance: the effect-chain lock, the lower patch settings
// taken from the upper ones, the sync resets, clamping, the change list, the bank-state references,
// and a round trip of every document parameter.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "presets/PatchDocument.h"
#include "tests/core/plugin/PresetTestSupport.h"

namespace cv9::test {
namespace {
using nlohmann::json;
using Host = PresetHost<PresetCorvel9>;

std::set<int> Indexes(const json& changes)
{
  std::set<int> out;
  for (const auto& [key, value] : changes.items())
    out.insert(std::stoi(key));
  return out;
}

std::set<int> Range(int first, int last)
{
  std::set<int> out;
  for (int i = first; i <= last; ++i)
    out.insert(i);
  return out;
}

double Normalized(Host& host, int i) { return host.P().GetParam(i)->GetNormalized(); }

// A document whose every value is `value`.
json Uniform(double value)
{
  return BuildPatchDocument([value](int) { return value; }, "1.0.23");
}

TEST(PatchApply, TheEffectChainLockKeepsTheSlotsAndTheirRunningEffects)
{
  for (const bool locked : {true, false}) {
    Host host;
    host.SetPlain(kParamFxChainLock, locked ? 1.0 : 0.0);
    host.Process(64); // takes up anything posted so far
    const std::vector<double> before = host.Values();
    json changes = json::object();
    host.P().ApplyPatchObject(Uniform(0.875)["patch"], changes);
    const std::vector<double> after = host.Values();
    for (int i = kFxSlotBase; i < kParamFxChainLock; ++i)
      EXPECT_EQ(after[i] != before[i], !locked) << "locked " << locked << ", slot parameter " << i;
    for (int i : {kParamKeyMode, kParamTune, kParamPatchVolume, kParamStereo, kParamLfo2Sync, kParamLowerLfo2SyncDiv})
      EXPECT_NE(after[i], before[i]) << "locked " << locked << ", parameter " << i;
    EXPECT_EQ(Indexes(changes).count(kFxSlotBase), locked ? 0u : 1u);
    host.Process(64); // the duck the load asks for starts with the next block
    EXPECT_EQ(host.P().OutputDuckLength(), 1920) << "40 ms at 48 kHz";
  }
}

// Measured: a delay's tail rings on after a load with the lock on and is cut without it (the
// running effects are reset). The voices are silent by then; the document keeps every setting.
TEST(PatchApply, OnlyALoadWithoutTheLockResetsTheRunningEffects)
{
  for (const bool locked : {true, false}) {
    Host host;
    host.SetPlain(kParamFxChainLock, locked ? 1.0 : 0.0);
    for (int base : {kUpperToneBase, kLowerToneBase})
      for (int env : {kToneEnv1Release, kToneEnv2Release})
        host.P().SetParameterValue(base + env, 0.0);
    host.SetPlain(FxTypeParam(0), 4.0);                               // Delay
    const double delay[] = {1.0, 0.0, 0.75, 0.0, 0.9, 1.0, 0.5, 1.0}; // free 300 ms, feedback 0.86, wet only
    for (int k = 0; k < 8; ++k)
      host.P().SetParameterValue(FxValueParam(0, k), delay[k]);
    const iplug::test::HostMidi on[] = {{0, 0x90, 60, 110}};
    const iplug::test::HostMidi off[] = {{0, 0x80, 60, 0}};
    host.Process(512, on);
    host.Render(0.1);
    host.Process(512, off);
    host.Render(0.3); // the voices are over; the delay line still rings
    // Windows of two echo periods (300 ms each), so they hold the same share of echoes.
    const double ringing = Rms(host.Render(0.6)[0]);
    ASSERT_GT(ringing, 1e-4) << "locked " << locked;
    json changes = json::object();
    host.P().ApplyPatchObject(host.P().MakePatchDocument()["patch"], changes);
    const double after = Rms(host.Render(0.6)[0]);
    if (locked) {
      EXPECT_GT(after, ringing * 0.3) << "the tail rings on (less the duck and one period's decay)";
    } else {
      EXPECT_LT(after, ringing * 1e-2) << "the delay line was cleared (-40 dB and more)";
    }
  }
}

TEST(PatchApply, DocumentsWithoutLowerSettingsOrSyncKeysGetTheUpperSettingsAndDefaults)
{
  Host host;
  json params = json::object();
  for (int k = 0; k < kPatchBlockSize; ++k)
    params[kPatchParamKeys[3 + k].key] = 0.5; // "patch.octaveShift" .. "patch.lfo2Mode"
  params["patch.tune"] = 2;                   // clamped to 1
  params["patch.volume"] = -0.5;              // clamped to 0
  params["patch.balance"] = "0.5";            // not a number: skipped
  json tone = {{"lfo1.sync", "on"}};          // not a number: reset to the default
  json changes = json::object();
  host.P().ApplyPatchObject({{"params", params}, {"toneA", {{"params", tone}}}}, changes);

  for (int k = 0; k < kPatchBlockSize; ++k) {
    EXPECT_NEAR(Normalized(host, kLowerPatchBase + k), Normalized(host, kUpperPatchBase + k), 1e-12) << k;
    EXPECT_TRUE(changes.contains(std::to_string(kLowerPatchBase + k))) << k;
  }
  EXPECT_EQ(changes["1"], 1.0);
  EXPECT_EQ(changes["168"], 0.0);
  EXPECT_FALSE(changes.contains("5"));
  for (int i = kParamUpperLfoSync; i <= kParamLowerLfo2SyncDiv; ++i)
    EXPECT_EQ(changes[std::to_string(i)], host.P().GetParam(i)->GetDefault(true)) << i;

  // With "patch.lower.octaveShift" the lower settings are the document's business alone.
  json lowerChanges = json::object();
  host.P().ApplyPatchObject({{"params", {{"patch.lower.octaveShift", 0.0}}}}, lowerChanges);
  EXPECT_EQ(Indexes(lowerChanges), (std::set<int>{170, 181, 182, 183, 184, 185, 186, 187, 188}));
}

TEST(PatchApply, ADocumentWithoutPatchStillSilencesResetsAndMirrors)
{
  Host host;
  host.Process(64);
  json changes = json::object();
  host.P().ApplyPatchObject(json(), changes);
  std::set<int> expected = Range(170, 180);
  for (int i : Range(181, 188))
    expected.insert(i);
  EXPECT_EQ(Indexes(changes), expected);
  host.Process(64); // the duck starts with the next block
  EXPECT_EQ(host.P().OutputDuckLength(), 1920);
}

TEST(PatchApply, EveryDocumentParameterSurvivesARoundTrip)
{
  Host host;
  std::mt19937 rng(4102);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const auto randomise = [&] {
    for (int i = 0; i < kNumSoundParams; ++i)
      if (i != kParamFxChainLock)
        host.P().SetParameterValue(i, uniform(rng));
    host.SetPlain(kParamFxChainLock, 0.0);
  };
  randomise();
  const json document = host.P().MakePatchDocument();
  const std::vector<double> expected = host.Values();
  randomise();
  json changes = json::object();
  host.P().ApplyPatchObject(document["patch"], changes);
  std::set<int> inDocument;
  for (const auto& row : kPatchParamKeys)
    inDocument.insert(row.paramIdx);
  for (const auto& row : kToneParamKeys) {
    inDocument.insert(row.paramIdx);
    inDocument.insert(row.paramIdx + kLowerToneKeyOffset);
  }
  for (int i : Range(181, 184))
    inDocument.insert(i);
  ASSERT_EQ(inDocument.size(), 180u);
  for (int i : inDocument)
    EXPECT_NEAR(Normalized(host, i), expected[i], 1e-12) << "parameter " << i;
  EXPECT_EQ(Indexes(changes), inDocument);
}

TEST(PatchApply, BankStateReferencesAreReplacedOnlyInAnObject)
{
  Host host;
  const json patchRef = {{"name", "Glass"}, {"path", "Pad/Glass.cvp"}};
  const json upper = MakeEmbeddedToneRef("Glass", patchRef, "upper");
  const json lower = MakeEmbeddedToneRef("", json::object(), "lower");
  EXPECT_EQ(upper, (json{{"isEmbedded", true}, {"name", "Glass"}, {"path", "embedded:Pad/Glass.cvp#upper"}}));
  EXPECT_EQ(lower, (json{{"isEmbedded", true}, {"name", "lower"}, {"path", "embedded:scratch#lower"}}));

  host.P().SetBankStateJson("{}");
  host.P().UpdateBankStateRefs(patchRef, upper, lower);
  EXPECT_EQ(host.P().BankStateJson(), json({{"lowerTone", lower}, {"patch", patchRef}, {"upperTone", upper}}).dump());
  for (const char* untouched : {"", "[1]", "{bad", "\"text\""}) {
    host.P().SetBankStateJson(untouched);
    host.P().UpdateBankStateRefs(patchRef, upper, lower);
    EXPECT_EQ(host.P().BankStateJson(), untouched);
  }
}

} // namespace
} // namespace cv9::test
