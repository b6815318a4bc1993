// The instrument's behaviours (tests/engine/SoundChecks.h) on each path of the tone engine alone:
// the reference (the exact voice everything else is measured against) and the voice kernel one
// voice wide (the plug-in's own renders, tests/tools/render, run the widest kernel).
#include "tests/engine/EngineRenderer.h"
#include "tests/engine/SoundChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace cv9::test::sound;

using cv9::test::engineRenderer;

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
