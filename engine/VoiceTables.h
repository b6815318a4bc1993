// Tables owned by the voice: cross-mod depth, aftertouch filter offset, VCO mix law, VCO2 top range,
// the filter and amplifier contour curves, the modulation and bend switches and the waveform levels.
#pragma once

#include "engine/Oscillator.h"
#include "params/BreakpointTables.h"

#include <array>
#include <cstddef>

namespace cv9::dsp {

// Percent -> octaves.
inline constexpr std::array<ParamPoint, 21> kXModDepthPoints = {
    {{0, 0},     {5, 0},     {10, 0.08}, {15, 0.18}, {20, 0.4},  {25, 0.68}, {30, 0.95},
     {35, 1.15}, {40, 1.35}, {45, 1.58}, {50, 1.82}, {55, 2.05}, {60, 2.25}, {65, 2.45},
     {70, 2.7},  {75, 2.9},  {80, 3.1},  {85, 3.3},  {90, 3.52}, {95, 3.75}, {100, 3.95}}};

// Percent -> octaves.
inline constexpr std::array<ParamPoint, 6> kAtFilterPoints = {
    {{0, 0}, {20, 0.99}, {40, 2.22}, {60, 3.47}, {80, 4.62}, {100, 5.17}}};

// Percent -> mix position.
inline constexpr std::array<ParamPoint, 21> kVcoMixPoints = {
    {{0, 0},         {5, 0},         {10, 0.114414}, {15, 0.202283}, {20, 0.247065}, {25, 0.296895}, {30, 0.363533},
     {35, 0.39845},  {40, 0.446443}, {45, 0.507926}, {50, 0.553077}, {55, 0.612642}, {60, 0.658534}, {65, 0.709},
     {70, 0.740727}, {75, 0.775134}, {80, 0.814711}, {85, 0.875086}, {90, 0.925168}, {95, 0.98},     {100, 1}}};

// Percent -> semitones of VCO2 in its HI range.
inline constexpr std::array<ParamPoint, 21> kVco2HiPoints = {
    {{0, 23.9},   {5, 25.9},   {10, 28.9},  {15, 30.89}, {20, 33.9},  {25, 35.9},  {30, 38.89},
     {35, 40.89}, {40, 43.89}, {45, 45.88}, {50, 48.89}, {55, 50.88}, {60, 53.88}, {65, 55.88},
     {70, 58.89}, {75, 60.89}, {80, 63.91}, {85, 65.92}, {90, 68.94}, {95, 70.95}, {100, 71.96}}};

// Envelope level -> filter contour during the attack.
inline constexpr std::array<ParamPoint, 21> kVcfEnvAttackPoints = {
    {{0, 0},         {0.0024, 0.0005}, {0.0039, 0.001}, {0.0145, 0.004}, {0.037, 0.012}, {0.0728, 0.03},
     {0.126, 0.07},  {0.1765, 0.115},  {0.2316, 0.16},  {0.2981, 0.22},  {0.3567, 0.28}, {0.4262, 0.355},
     {0.4861, 0.43}, {0.5465, 0.51},   {0.6174, 0.59},  {0.6781, 0.66},  {0.7385, 0.86}, {0.81, 0.91},
     {0.87, 0.95},   {0.93, 0.98},     {1, 1}}};

// Envelope level (0..2.264 with dynamics) -> filter contour outside the attack.
inline constexpr std::array<ParamPoint, 26> kVcfEnvLevelPoints = {
    {{0, 0},           {0.0024, 0.0159}, {0.0039, 0.0259}, {0.0145, 0.0961}, {0.037, 0.2453},  {0.0728, 0.2898},
     {0.126, 0.3325},  {0.1765, 0.3624}, {0.2316, 0.4148}, {0.2981, 0.4652}, {0.3567, 0.5188}, {0.4262, 0.566},
     {0.4861, 0.6132}, {0.5465, 0.6557}, {0.6174, 0.7156}, {0.6781, 0.7568}, {0.7385, 0.8049}, {0.81, 0.8457},
     {0.87, 0.9131},   {0.93, 0.9593},   {1, 1},           {1.2991, 1.09},   {1.637, 1.34},    {1.915, 1.53},
     {2.113, 1.65},    {2.264, 1.77}}};

// Normalized ENV2 level -> amplifier contour during the attack.
inline constexpr std::array<ParamPoint, 21> kVcaAttackPoints = {
    {{0, 0},         {0.05, 0.0002}, {0.1, 0.0002},  {0.15, 0.0003}, {0.2, 0.0005},  {0.25, 0.0016}, {0.3, 0.0044},
     {0.35, 0.0119}, {0.4, 0.0292},  {0.45, 0.0612}, {0.5, 0.097},   {0.55, 0.1491}, {0.6, 0.2115},  {0.65, 0.2753},
     {0.7, 0.3529},  {0.75, 0.4369}, {0.8, 0.5305},  {0.85, 0.631},  {0.9, 0.7704},  {0.95, 0.8813}, {1, 1}}};

// Fraction of the release start level -> amplifier contour during the release.
inline constexpr std::array<ParamPoint, 30> kVcaReleasePoints = {
    {{0, 0},         {0.005, 0.0003}, {0.01, 0.0006}, {0.015, 0.0011}, {0.02, 0.0021}, {0.025, 0.0042},
     {0.03, 0.0066}, {0.035, 0.0112}, {0.04, 0.0152}, {0.045, 0.0233}, {0.05, 0.0306}, {0.1, 0.1168},
     {0.15, 0.2029}, {0.2, 0.2817},   {0.25, 0.3461}, {0.3, 0.4087},   {0.35, 0.4707}, {0.4, 0.5222},
     {0.45, 0.5694}, {0.5, 0.61},     {0.55, 0.646},  {0.6, 0.6836},   {0.65, 0.7196}, {0.7, 0.7614},
     {0.75, 0.8102}, {0.8, 0.8449},   {0.85, 0.8661}, {0.9, 0.9},      {0.95, 0.9481}, {1, 1}}};

// Decay reshaping: position in the decay (0 at the sustain level, 1 at the peak) -> reshaped position.
inline constexpr std::array<ParamPoint, 30> kDecayShapePoints = {
    {{0, 0},         {0.005, 0.0009}, {0.01, 0.0046}, {0.015, 0.0137}, {0.02, 0.0266}, {0.025, 0.0418},
     {0.03, 0.0599}, {0.035, 0.0766}, {0.04, 0.0917}, {0.045, 0.1056}, {0.05, 0.1214}, {0.1, 0.239},
     {0.15, 0.3251}, {0.2, 0.3999},   {0.25, 0.4561}, {0.3, 0.5175},   {0.35, 0.5606}, {0.4, 0.6074},
     {0.45, 0.6475}, {0.5, 0.6835},   {0.55, 0.7247}, {0.6, 0.763},    {0.65, 0.7915}, {0.7, 0.8173},
     {0.75, 0.8379}, {0.8, 0.8609},   {0.85, 0.8886}, {0.9, 0.921},    {0.95, 0.9581}, {1, 1}}};

// Estimated segment ends for InterpolatePointsFrom. The decay reshaping and the release contour
// step their x by 0.005 up to 0.05 and by 0.05 above; the attack contour by 0.05 throughout.
inline std::size_t fineThenCoarseIndex(double u)
{
  if (!(u > 0.0))
    return 1;
  if (u <= 0.05)
    return static_cast<std::size_t>(u * 200.0) + 1;
  if (u >= 1.0)
    return 29;
  return static_cast<std::size_t>((u - 0.05) * 20.0) + 11;
}

inline std::size_t evenTwentiethsIndex(double u)
{
  if (!(u > 0.0))
    return 1;
  if (u >= 1.0)
    return 20;
  return static_cast<std::size_t>(u * 20.0) + 1;
}

// Sign of a VCO's pitch modulation for its mode switch (normal, off, inverted).
inline double modSign(int mode) { return mode == 0 ? 1.0 : (mode == 2 ? -1.0 : 0.0); }

// Pitch-bend semitones for a VCO's bend mode (wide, normal, off) at the bend range.
inline double bendFactor(int mode, double range) { return mode == 0 ? 2.0 * range : (mode == 1 ? range : 0.0); }

// Output level of each VCO's waveform before the mixer.
inline double vco1WaveLevel(OscWaveform w)
{
  switch (w) {
  case OscWaveform::Triangle:
    return 0.94;
  case OscWaveform::Sawtooth:
    return 0.933;
  default:
    return 0.905;
  }
}

inline double vco2WaveLevel(OscWaveform w)
{
  switch (w) {
  case OscWaveform::Triangle:
    return 0.872;
  case OscWaveform::Sawtooth:
    return 0.894;
  case OscWaveform::Noise:
    return 1.0;
  default:
    return 0.886;
  }
}

} // namespace cv9::dsp
