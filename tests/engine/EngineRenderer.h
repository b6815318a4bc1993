// Renders the upper tone alone from plug-in parameter values, on the reference path or the voice
// kernel at a given width, the way the plug-in's block loop renders it (tests/engine/EnginePlayer.h).
#pragma once

#include "engine/ToneEngine.h"
#include "params/ParamIndex.h"
#include "tests/engine/EnginePlayer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/SoundChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace cv9::test {

// The upper tone at its defaults with the plug-in parameters set (tone and patch block ones only),
// playing the notes alone (the plug-in's Whole key mode). Width 0: the reference path.
inline sound::Renderer engineRenderer(int width)
{
  return sound::Renderer{[width](const sound::Sets& sets, const std::vector<sound::Note>& notes, double seconds,
                                 double rate, int oversampling) {
    FlushToZeroScope flushToZero;
    auto engine = std::make_unique<dsp::ToneEngine>();
    if (width == 0)
      engine->setReferencePath(true);
    else
      engine->setLaneWidth(width);
    engine->prepare(rate * oversampling, oversampling);
    EngineSettings tone, patch;
    for (const auto& [index, value] : sets) {
      if (index > kUpperToneBase && index < kLowerToneBase)
        tone.push_back({index, value});
      else if (index >= kUpperPatchBase && index < kUpperPatchBase + kPatchBlockSize)
        patch.push_back({index - kUpperPatchBase, value});
      else
        ADD_FAILURE() << "parameter " << index << " is not the upper tone's";
    }
    setUpTone(*engine, false, tone, patch);
    return playEngines({engine.get()}, notes, seconds, rate, oversampling);
  }};
}

} // namespace cv9::test
