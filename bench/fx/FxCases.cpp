// The effect benchmarks' shared cases and chains.
#include "bench/fx/FxCases.h"

#include <random>
#include <string>

#include "fx/dsp/EffectType.h"

namespace cv9::bench {

using namespace cv9::dsp;

// FxCases returns one fixed table in which all modes of an effect sit next to each other; FxBench
// registers reset and tail cases only when the name differs from the previous entry's, so that
// order gives each effect one of each, using its first mode.
const std::vector<FxCase>& FxCases()
{
  // A function-local static is built once, on the first call, and lives until the program exits,
  // so the &c pointers that registered benchmarks keep into it stay valid. Modes of one effect
  // differ only in a setting: Compressor index 5 steps through 0, 1/3, 2/3 and 1, and Distortion
  // index 0 through 0, 0.25, 0.5, 0.75 and 1.
  static const std::vector<FxCase> all = {
      {"SynthChorus", "I", kFxSynthChorus, {{0, 0}, {1, 0}, {2, 0.5}, {3, 1}}},
      {"SynthChorus", "I+II", kFxSynthChorus, {{0, 1}, {1, 1}, {2, 0.5}, {3, 1}}},
      {"StudioChorus", "1", kFxStudioChorus, {{0, 0}, {1, 0.5}}},
      {"DigitalChorus", "1voice", kFxDigitalChorus, {{0, 0.4}, {1, 0.5}, {3, 0.3}, {4, 0.5}, {5, 0}, {6, 0.3}}},
      {"DigitalChorus", "4voices", kFxDigitalChorus, {{0, 0.4}, {1, 0.5}, {3, 0.3}, {4, 0.5}, {5, 1}, {6, 0.3}}},
      {"Delay", "steady", kFxDelay, {{0, 1}, {2, 0.6}, {4, 0.5}, {5, 0.5}, {6, 0.5}, {7, 0.4}}},
      {"Delay", "crossfade", kFxDelay, {{0, 1}, {2, 0.6}, {4, 0.5}, {5, 0.5}, {6, 0.5}, {7, 0.4}}},
      {"Phaser", "4pole", kFxPhaser, {{0, 0.4}, {1, 0.7}, {2, 0.5}, {3, 0}, {4, 0.5}, {5, 1}, {6, 0.5}}},
      {"Phaser", "12pole", kFxPhaser, {{0, 0.4}, {1, 0.7}, {2, 0.5}, {3, 1}, {4, 0.5}, {5, 1}, {6, 0.5}}},
      {"Flanger", "normal", kFxFlanger, {{0, 0.3}, {1, 0.5}, {2, 0.5}, {3, 0.4}, {4, 1}, {5, 0.5}}},
      {"Flanger", "tzf", kFxFlanger, {{0, 0.3}, {1, 0.5}, {2, 0.5}, {3, 0.4}, {4, 1}, {5, 0.5}, {7, 1}}},
      {"EQ3Band", "boost", kFxEQ, {{0, 0.7}, {2, 0.3}, {4, 0.8}}},
      {"Compressor", "Clean", kFxCompressor, {{0, 0.6}, {1, 0.5}, {5, 0}}},
      {"Compressor", "Opto", kFxCompressor, {{0, 0.6}, {1, 0.5}, {5, 1.0 / 3}}},
      {"Compressor", "FET", kFxCompressor, {{0, 0.6}, {1, 0.5}, {5, 2.0 / 3}}},
      {"Compressor", "VariMu", kFxCompressor, {{0, 0.6}, {1, 0.5}, {5, 1}}},
      {"Distortion", "Clip", kFxDistortion, {{0, 0}, {1, 0.5}}},
      {"Distortion", "Overdrive", kFxDistortion, {{0, 0.25}, {1, 0.5}}},
      {"Distortion", "Waveshaper", kFxDistortion, {{0, 0.5}, {1, 0.5}}},
      {"Distortion", "Tube", kFxDistortion, {{0, 0.75}, {1, 0.5}}},
      {"Distortion", "Tape", kFxDistortion, {{0, 1}, {1, 0.5}}},
      {"Reverb", "Hall", kFxReverb, {{0, 0}, {1, 0.1}, {2, 0.6}, {3, 0.4}, {4, 0.8}, {5, 0.7}, {6, 0.5}, {7, 0.3}}},
      {"Reverb", "Plate", kFxReverb, {{0, 0.5}, {1, 0.1}, {2, 0.6}, {3, 0.4}, {4, 0.8}, {5, 0.7}, {6, 0.5}, {7, 0.3}}},
      {"Reverb", "Room", kFxReverb, {{0, 1}, {1, 0.1}, {2, 0.6}, {3, 0.4}, {4, 0.8}, {5, 0.7}, {6, 0.5}, {7, 0.3}}},
      {"Reverb",
       "crossfade",
       kFxReverb,
       {{0, 0}, {1, 0.1}, {2, 0.6}, {3, 0.4}, {4, 0.8}, {5, 0.7}, {6, 0.5}, {7, 0.3}}},
      {"PitchChorus",
       "default",
       kFxPitchChorus,
       {{0, 0.6}, {1, 0.4}, {2, 0.05}, {3, 0.1}, {4, 0.5}, {5, 0.3}, {6, 0.3}, {7, 0.5}}},
  };
  return all;
}

std::vector<double> FxNoiseBlock(unsigned seed, int frames)
{
  // A fixed seed gives the same block on every call with that seed, so separate runs measure
  // identical input.
  std::mt19937 rng(seed);
  // Samples fall in the half-open range [-0.5, 0.5); a frames count of 0 gives an empty vector.
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<double> v(frames);
  for (double& x : v)
    x = dist(rng);
  return v;
}

// The scan compares name and mode by text through std::string, not by pointer, and the first match
// wins.
const std::vector<FxSetting>& FxSettingsOf(const char* name, const char* mode)
{
  for (const FxCase& c : FxCases()) {
    if (std::string(c.name) == name && std::string(c.mode) == mode)
      return c.settings;
  }
  // An unknown pair returns this static empty list, so the returned reference never dangles, and a
  // chain slot built from it gets no settings.
  static const std::vector<FxSetting> none;
  return none;
}

std::vector<FxChainSlot> TypicalFxChain()
{
  // Slots are returned in processing order. The distortion and chorus slots carry their own
  // settings; the chorus sets index 5 to 1/3, between the 0 of "1voice" and the 1 of "4voices".
  return {{kFxCompressor, FxSettingsOf("Compressor", "Clean")},
          {kFxDistortion, {{0, 0.25}, {1, 0.2}, {3, 0.5}}},
          {kFxDigitalChorus, {{0, 0.4}, {1, 0.5}, {3, 0.3}, {4, 0.5}, {5, 1.0 / 3}, {6, 0.3}}},
          {kFxDelay, FxSettingsOf("Delay", "steady")},
          {kFxReverb, FxSettingsOf("Reverb", "Hall")}};
}

std::vector<FxChainSlot> HeavyFxChain()
{
  // Each slot copies a case's settings, so editing those cases changes this chain as well.
  return {{kFxCompressor, FxSettingsOf("Compressor", "FET")},
          {kFxDigitalChorus, FxSettingsOf("DigitalChorus", "4voices")},
          {kFxPhaser, FxSettingsOf("Phaser", "12pole")},
          {kFxPitchChorus, FxSettingsOf("PitchChorus", "default")},
          {kFxReverb, FxSettingsOf("Reverb", "Hall")}};
}

} // namespace cv9::bench
