// The instrument's behaviours (tests/engine/SoundChecks.h) on each path of the tone engine alone:
// the reference (the exact voice everything else is measured against) and the voice kernel one
// voice wide (the plug-in's own renders, tests/tools/render, run the widest kernel).
#include "params/ParamIndex.h"
#include "engine/ToneEngine.h"
#include "tests/engine/EnginePlayer.h"
#include "tests/engine/SoundChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cv9::test::sound;
using cv9::dsp::ToneEngine;

// The upper tone at its defaults with the plug-in parameters set (tone and patch block ones only),
// playing the notes alone (the plug-in's Whole key mode). Width 0: the reference path.
Renderer engineRenderer(int width)
{
  return Renderer{
      [width](const Sets& sets, const std::vector<Note>& notes, double seconds, double rate, int oversampling) {
        cv9::test::FlushToZeroScope flushToZero;
        auto engine = std::make_unique<ToneEngine>();
        if (width == 0)
          engine->setReferencePath(true);
        else
          engine->setLaneWidth(width);
        engine->prepare(rate * oversampling);
        cv9::test::EngineSettings tone, patch;
        for (const auto& [index, value] : sets) {
          if (index > cv9::kUpperToneBase && index < cv9::kLowerToneBase)
            tone.push_back({index, value});
          else if (index >= cv9::kUpperPatchBase && index < cv9::kUpperPatchBase + cv9::kPatchBlockSize)
            patch.push_back({index - cv9::kUpperPatchBase, value});
          else
            ADD_FAILURE() << "parameter " << index << " is not the upper tone's";
        }
        cv9::test::setUpTone(*engine, false, tone, patch);
        return cv9::test::playEngines({engine.get()}, notes, seconds, rate, oversampling);
      }};
}

class EngineBehaviour : public testing::TestWithParam<int> {
protected:
  void SetUp() override
  {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Seconds of rendering per check, ten times slower there; both paths already run under the
    // sanitizers in EngineTolerance.* and VoiceLanes.*, and these checks through the plug-in.
    GTEST_SKIP() << "measured in the plain build only";
#endif
  }
};

} // namespace

TEST_P(EngineBehaviour, OscillatorPitches) { checkOscillatorPitches(engineRenderer(GetParam())); }
TEST_P(EngineBehaviour, SawAliasFloorFallsWithOversampling)
{
  checkSawAliasFloorFallsWithOversampling(engineRenderer(GetParam()));
}
TEST_P(EngineBehaviour, AmplitudeEnvelopeTimings) { checkAmplitudeEnvelopeTimings(engineRenderer(GetParam())); }
TEST_P(EngineBehaviour, GlideReachesNinetyPercentAtItsTime)
{
  checkGlideReachesNinetyPercentAtItsTime(engineRenderer(GetParam()));
}
TEST_P(EngineBehaviour, UnisonPartialsAtTheirSpread) { checkUnisonPartialsAtTheirSpread(engineRenderer(GetParam())); }
TEST_P(EngineBehaviour, NinthNoteStealsTheOldest) { checkNinthNoteStealsTheOldest(engineRenderer(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Paths, EngineBehaviour, testing::Values(0, 1), [](const testing::TestParamInfo<int>& info) {
  return info.param == 0 ? std::string("reference") : "kernel" + std::to_string(info.param) + "wide";
});
