// The instrument measured from outside: notes rendered through the plug-in (both engines, the
// decimators, the rack and the output stage), then pitch, spectrum and level read from the audio.
// The same checks run on each path of the tone engine in tests/engine/EngineBehaviourTest.cpp.
#include "tests/engine/SoundChecks.h"
#include "tools/render/PluginRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace cv9::test::sound;

// Left channel of a render with the given parameters (normalized) and notes. The notes start after
// a lead-in that is cut off again, so that the plug-in's start-up duck (its first 10 ms) stays out
// of the measurements.
const Renderer kPlugin{
    [](const Sets& sets, const std::vector<Note>& notes, double seconds, double rate, int oversampling) {
      constexpr double kLeadIn = 0.05;
      cv9::render::RenderSetup setup;
      setup.rate = rate;
      setup.oversampling = oversampling;
      setup.sets = sets;
      cv9::render::Performance p;
      for (const Note& n : notes)
        cv9::render::addNote(p, kLeadIn + n.time, n.note, n.velocity, n.duration);
      const auto audio = cv9::render::renderInstrument(p, kLeadIn + seconds, setup);
      return std::vector<double>(audio.left.begin() + std::llround(kLeadIn * rate), audio.left.end());
    }};

} // namespace

TEST(RenderedSound, OscillatorPitches) { checkOscillatorPitches(kPlugin); }
TEST(RenderedSound, SawAliasFloorFallsWithOversampling) { checkSawAliasFloorFallsWithOversampling(kPlugin); }
TEST(RenderedSound, AmplitudeEnvelopeTimings) { checkAmplitudeEnvelopeTimings(kPlugin); }
TEST(RenderedSound, GlideReachesNinetyPercentAtItsTime) { checkGlideReachesNinetyPercentAtItsTime(kPlugin); }
TEST(RenderedSound, UnisonPartialsAtTheirSpread) { checkUnisonPartialsAtTheirSpread(kPlugin); }
TEST(RenderedSound, NinthNoteStealsTheOldest) { checkNinthNoteStealsTheOldest(kPlugin); }
