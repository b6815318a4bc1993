// Engine-side tables that turn tone parameters into engine values (filter envelope depth, the ENV1
// filter copy's attack scale, ENV2 sustain and key follow, random-wave rate, dynamics level).
#pragma once

#include "params/BreakpointTables.h"

#include <array>

namespace cv9::dsp {

// Percent of the knob -> percent of the cutoff control's travel.
inline constexpr std::array<ParamPoint, 17> kVcfEnvDepthPoints = {{{0, 0},
                                                                   {25, 21.02},
                                                                   {30, 25.56},
                                                                   {35, 28.58},
                                                                   {40, 32.77},
                                                                   {45, 37.36},
                                                                   {50, 40.43},
                                                                   {55, 44.85},
                                                                   {60, 50.05},
                                                                   {65, 52.92},
                                                                   {70, 57.62},
                                                                   {75, 62},
                                                                   {80, 65.14},
                                                                   {85, 69.51},
                                                                   {90, 73.46},
                                                                   {95, 78.51},
                                                                   {100, 82.34}}};

inline constexpr std::array<ParamPoint, 16> kEnv1FilterAttackScalePoints = {{{0, 0.5},
                                                                             {30, 0.5},
                                                                             {35, 0.52},
                                                                             {40, 0.56},
                                                                             {45, 0.62},
                                                                             {50, 0.68},
                                                                             {55, 0.74},
                                                                             {60, 0.8},
                                                                             {65, 0.85},
                                                                             {70, 0.89},
                                                                             {75, 0.93},
                                                                             {80, 0.96},
                                                                             {85, 0.98},
                                                                             {90, 1},
                                                                             {95, 1},
                                                                             {100, 1}}};

// Percent -> ENV2 sustain level, given to ENV2 and its filter copy alike. The level stays very low
// through the first third (0.080657 at 30), reaches 0.3125 at 50 and is exactly 1 at 100. Every
// point already lies in 0..1, the range the caller clamps the result to.
inline constexpr std::array<ParamPoint, 21> kEnv2SustainPoints = {
    {{0, 0},         {5, 0.001171},  {10, 0.001391}, {15, 0.003908}, {20, 0.012936}, {25, 0.035735}, {30, 0.080657},
     {35, 0.129161}, {40, 0.18366},  {45, 0.251542}, {50, 0.3125},   {55, 0.385647}, {60, 0.449707}, {65, 0.513671},
     {70, 0.589481}, {75, 0.654561}, {80, 0.719888}, {85, 0.795591}, {90, 0.860003}, {95, 0.925316}, {100, 1}}};

// Percent -> ENV2 key follow amount, given to ENV2 and its filter copy. The last point is
// 1.021178, just above 1. The tone parameter code passes the looked-up value without clamping, so
// at 100 percent both envelopes receive a key follow slightly over unity.
inline constexpr std::array<ParamPoint, 11> kEnv2KeyFollowPoints = {{{0, 0},
                                                                     {10, 0.072521},
                                                                     {20, 0.225826},
                                                                     {30, 0.301446},
                                                                     {40, 0.446591},
                                                                     {50, 0.515702},
                                                                     {60, 0.683884},
                                                                     {70, 0.808058},
                                                                     {80, 0.869938},
                                                                     {90, 0.980785},
                                                                     {100, 1.021178}}};

// Percent -> Hz of the random wave.
inline constexpr std::array<ParamPoint, 21> kLfoRandomRatePoints = {
    {{0, 0.02},   {5, 0.035},  {10, 0.05},   {15, 0.06},   {20, 0.08},   {25, 0.12},   {30, 0.16},
     {35, 0.23},  {40, 0.36},  {45, 0.6},    {50, 0.745},  {55, 2.034},  {60, 2.665},  {65, 3.527},
     {70, 4.623}, {75, 5.749}, {80, 11.266}, {85, 17.044}, {90, 24.852}, {95, 31.795}, {100, 124.449}}};

// Plain value 0..1 (not percent) -> dynamics level amount.
inline constexpr std::array<ParamPoint, 5> kDynamicsLevelPoints = {
    {{0, 0}, {0.26, 0.342}, {0.52, 0.58}, {0.78, 0.811}, {1, 1}}};

} // namespace cv9::dsp
