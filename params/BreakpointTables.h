// Breakpoint tables of the value curves: the descriptor curves, the parameter shapes and the voices
// interpolate in these, so there is one copy of every table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace cv9 {

// One breakpoint: x in percent of the normalized value (0..100), except for the balance and glide
// tables, whose x is the normalized value itself (0..1).
struct ParamPoint {
  double x;
  double y;
};

inline constexpr std::array<ParamPoint, 21> kBalancePoints = {
    {{0, 0},        {0.05, 0.016}, {0.10, 0.04},  {0.15, 0.101}, {0.20, 0.16},  {0.25, 0.209}, {0.30, 0.288},
     {0.35, 0.359}, {0.40, 0.408}, {0.45, 0.462}, {0.50, 0.5},   {0.55, 0.514}, {0.60, 0.567}, {0.65, 0.62},
     {0.70, 0.693}, {0.75, 0.757}, {0.80, 0.811}, {0.85, 0.891}, {0.90, 0.945}, {0.95, 0.984}, {1, 1}}};

inline constexpr std::array<ParamPoint, 21> kDynamicsTimePoints = {
    {{0, 0},       {5, 0},       {10, 0.034},  {15, 0.0582}, {20, 0.0838}, {25, 0.0838}, {30, 0.1179},
     {35, 0.1491}, {40, 0.1875}, {45, 0.2443}, {50, 0.2443}, {55, 0.2983}, {60, 0.3636}, {65, 0.4318},
     {70, 0.5142}, {75, 0.5185}, {80, 0.6222}, {85, 0.7344}, {90, 0.8452}, {95, 1},      {100, 1}}};

inline constexpr std::array<ParamPoint, 21> kEnvAttackPoints = {
    {{0, 2.5312},     {5, 5.2917},      {10, 7.2292},     {15, 9.7396},    {20, 16.0729},   {25, 23.0208},
     {30, 36.3333},   {35, 54.6354},    {40, 84.1146},    {45, 136.3021},  {50, 206.625},   {55, 338.3333},
     {60, 506.3646},  {65, 787.9167},   {70, 1271.5208},  {75, 1930.0729}, {80, 2897.3125}, {85, 4811.4479},
     {90, 7411.0625}, {95, 11648.1458}, {100, 20352.0833}}};

inline constexpr std::array<ParamPoint, 21> kEnv1DecayPoints = {
    {{0, 6.7813},    {5, 7.4792},     {10, 8.1771},    {15, 8.875},     {20, 10.7604},   {25, 15.0521},
     {30, 25.0104},  {35, 43.8958},   {40, 72},        {45, 115.7604},  {50, 175.3542},  {55, 292.0833},
     {60, 456.5625}, {65, 666.2604},  {70, 1061.0729}, {75, 1617.5417}, {80, 2329.0938}, {85, 3576.6458},
     {90, 4952},     {95, 7337.2604}, {100, 9775.0104}}};

inline constexpr std::array<ParamPoint, 21> kEnv1ReleasePoints = {
    {{0, 7.2188},     {5, 8.7188},     {10, 10.2188},   {15, 11.7188},   {20, 13.2188},   {25, 16.5625},
     {30, 25.5729},   {35, 40.3958},   {40, 61.7604},   {45, 99.75},     {50, 151.0417},  {55, 246.7604},
     {60, 369.2708},  {65, 575.1667},  {70, 935.5729},  {75, 1415.6771}, {80, 2096.1458}, {85, 3351.1146},
     {90, 4745.0938}, {95, 6993.4688}, {100, 9445.7917}}};

inline constexpr std::array<ParamPoint, 21> kEnv2DecayPoints = {
    {{0, 7.5},         {5, 7.6042},      {10, 8.1875},     {15, 11.8854},   {20, 22.6042},   {25, 35.0729},
     {30, 60.2917},    {35, 99.5312},    {40, 155.4688},   {45, 254.7396},  {50, 388.8438},  {55, 631.6875},
     {60, 942.1979},   {65, 1446.25},    {70, 2314.2708},  {75, 3451.4896}, {80, 4974.4271}, {85, 7606.6458},
     {90, 10442.0104}, {95, 14915.8229}, {100, 19744.8125}}};

inline constexpr std::array<ParamPoint, 21> kEnv2ReleasePoints = {
    {{0, 9.8125},      {5, 10.2604},     {10, 11.9271},    {15, 16.8333},   {20, 26.125},    {25, 39.3229},
     {30, 63.9583},    {35, 102.6146},   {40, 156.6146},   {45, 252.5208},  {50, 382.4167},  {55, 626.0312},
     {60, 924.8646},   {65, 1427.625},   {70, 2266.0625},  {75, 3387.5417}, {80, 4839.0312}, {85, 7458.625},
     {90, 10199.6667}, {95, 14410.7708}, {100, 19191.2292}}};

inline constexpr std::array<ParamPoint, 21> kEnvSustainPoints = {
    {{0, 0},         {5, 0.00236},   {10, 0.003851}, {15, 0.01448},  {20, 0.036966}, {25, 0.072806}, {30, 0.126002},
     {35, 0.176539}, {40, 0.231638}, {45, 0.298115}, {50, 0.356732}, {55, 0.426194}, {60, 0.486129}, {65, 0.546498},
     {70, 0.617368}, {75, 0.678085}, {80, 0.738496}, {85, 0.809543}, {90, 0.870302}, {95, 0.931318}, {100, 1}}};

inline constexpr std::array<ParamPoint, 21> kHpfCutoffPoints = {
    {{0, 20},     {5, 20},     {10, 20},    {15, 21.36}, {20, 30.39}, {25, 30.39}, {30, 63.4},
     {35, 108.6}, {40, 158.3}, {45, 249.1}, {50, 250.6}, {55, 334.6}, {60, 527.2}, {65, 624.2},
     {70, 845.7}, {75, 861.2}, {80, 1085},  {85, 1214},  {90, 1390},  {95, 1550},  {100, 1550}}};

inline constexpr std::array<ParamPoint, 21> kLfo1DelayPoints = {
    {{0, 0},     {5, 85},    {10, 495},  {15, 745},  {20, 1010}, {25, 1010}, {30, 1200},
     {35, 1455}, {40, 1715}, {45, 1940}, {50, 1945}, {55, 2205}, {60, 2450}, {65, 2695},
     {70, 2985}, {75, 2985}, {80, 3205}, {85, 3410}, {90, 3695}, {95, 3955}, {100, 3955}}};

inline constexpr std::array<ParamPoint, 20> kLfo1RatePoints = {
    {{0, 0.02},    {10, 0.0337},  {15, 0.0673},  {20, 0.102},   {25, 0.1361},  {30, 0.2128},  {35, 0.3191},
     {40, 0.4255}, {45, 0.7447},  {50, 1.1702},  {55, 1.8085},  {60, 2.6596},  {65, 4.0426},  {70, 6.4894},
     {75, 9.2553}, {80, 14.4681}, {85, 21.7021}, {90, 32.5532}, {95, 43.4043}, {100, 65.1064}}};

inline constexpr std::array<ParamPoint, 21> kPwmAmountPoints = {
    {{0, 0},         {5, 0.045886},  {10, 0.103088}, {15, 0.161056}, {20, 0.219943}, {25, 0.274495}, {30, 0.335086},
     {35, 0.378351}, {40, 0.426351}, {45, 0.488286}, {50, 0.604},    {55, 0.64},     {60, 0.702},    {65, 0.726},
     {70, 0.771},    {75, 0.785223}, {80, 0.812446}, {85, 0.855},    {90, 0.888},    {95, 0.91983},  {100, 0.945437}}};

inline constexpr std::array<ParamPoint, 21> kVcaLevelPoints = {
    {{0, 0.039865},  {5, 0.04622},   {10, 0.053867}, {15, 0.064282}, {20, 0.074862}, {25, 0.087344}, {30, 0.104054},
     {35, 0.12128},  {40, 0.141106}, {45, 0.168578}, {50, 0.196273}, {55, 0.234615}, {60, 0.273448}, {65, 0.318464},
     {70, 0.380579}, {75, 0.443032}, {80, 0.523016}, {85, 0.61727},  {90, 0.718845}, {95, 0.837279}, {100, 1}}};

inline constexpr std::array<ParamPoint, 21> kVcaLfoAmountPoints = {
    {{0, 0},       {5, 0},       {10, 0.056},  {15, 0.1566}, {20, 0.2422}, {25, 0.2431}, {30, 0.353},
     {35, 0.4447}, {40, 0.5244}, {45, 0.611},  {50, 0.611},  {55, 0.6835}, {60, 0.7415}, {65, 0.8021},
     {70, 0.8444}, {75, 0.8444}, {80, 0.8835}, {85, 0.9147}, {90, 0.9401}, {95, 0.9603}, {100, 0.9612}}};

inline constexpr std::array<ParamPoint, 21> kVcfEnvAmountPoints = {
    {{0, 0},       {5, 0.1327},  {10, 0.6052}, {15, 1.1161}, {20, 1.4792}, {25, 2.077},  {30, 2.6477},
     {35, 2.9836}, {40, 3.5283}, {45, 4.1195}, {50, 4.5259}, {55, 5.133},  {60, 5.6712}, {65, 6.1801},
     {70, 6.8328}, {75, 7.3465}, {80, 7.7244}, {85, 8.2371}, {90, 8.5147}, {95, 9.1168}, {100, 9.1168}}};

inline constexpr std::array<ParamPoint, 21> kVcfLfoAmountPoints = {
    {{0, 0},     {5, 0.37},  {10, 0.59}, {15, 0.94}, {20, 1.23}, {25, 1.57}, {30, 1.93},
     {35, 2.15}, {40, 2.48}, {45, 2.81}, {50, 3.25}, {55, 3.58}, {60, 3.88}, {65, 4.08},
     {70, 4.48}, {75, 4.83}, {80, 5.06}, {85, 5.31}, {90, 5.65}, {95, 5.7},  {100, 5.73}}};

inline constexpr std::array<ParamPoint, 21> kVco2FinePoints = {
    {{0, -49.862823}, {5, -41.65164},  {10, -33.40094}, {15, -27.878933}, {20, -22.338869}, {25, -19.562175},
     {30, -13.99539}, {35, -11.20527}, {40, -8.411038}, {45, -5.611897},  {50, 0},          {55, 5.611897},
     {60, 8.411038},  {65, 11.20527},  {70, 16.78102},  {75, 19.562175},  {80, 22.338869},  {85, 27.878933},
     {90, 33.40094},  {95, 41.65164},  {100, 49.862823}}};

inline constexpr std::array<ParamPoint, 21> kVcoModEnvPoints = {
    {{0, 0},       {5, 0},       {10, 0},      {15, 0.0328}, {20, 0.0328}, {25, 0.0328},  {30, 0.0655},
     {35, 0.0655}, {40, 0.1307}, {45, 0.1956}, {50, 0.2926}, {55, 0.485},  {60, 0.7382},  {65, 1.1419},
     {70, 1.7155}, {75, 2.7248}, {80, 4.0976}, {85, 6.5543}, {90, 9.8746}, {95, 14.8087}, {100, 24.0573}}};

inline constexpr std::array<ParamPoint, 21> kVcoModLfoPoints = {
    {{0, 0},       {5, 0},       {10, 0.009},   {15, 0.0249},  {20, 0.0393},  {25, 0.0647},  {30, 0.1128},
     {35, 0.1749}, {40, 0.2638}, {45, 0.4515},  {50, 0.6816},  {55, 1.1277},  {60, 1.6979},  {65, 2.7455},
     {70, 4.3609}, {75, 7.0074}, {80, 10.2156}, {85, 15.9918}, {90, 24.4271}, {95, 37.5491}, {100, 60.9951}}};

inline constexpr std::array<ParamPoint, 19> kVcfCutoffPoints = {{{0, 5},
                                                                 {15, 20},
                                                                 {20, 55.6},
                                                                 {25, 72.59},
                                                                 {30, 112.22},
                                                                 {35, 164.6},
                                                                 {40, 239.85},
                                                                 {45, 370.23},
                                                                 {50, 548.75},
                                                                 {55, 869.63},
                                                                 {60, 1320.47},
                                                                 {65, 2013.03},
                                                                 {70, 3351.5},
                                                                 {75, 5056.53},
                                                                 {80, 8046.93},
                                                                 {85, 12324.85},
                                                                 {90, 17010.45},
                                                                 {95, 23661.1},
                                                                 {100, 30000}}};

inline constexpr std::array<ParamPoint, 7> kGlideTimePoints = {
    {{0, 0}, {0.5, 28}, {0.6, 65}, {0.7, 163}, {0.8, 378}, {0.9, 965}, {1, 2645}}};

// Index of the first point, from the second one on, whose coordinate (&ParamPoint::x for the curves,
// &ParamPoint::y for their inverses) is at least v; size() when none is.
inline std::size_t FirstPointReaching(std::span<const ParamPoint> points, double ParamPoint::*coord, double v)
{
  std::size_t i = 1;
  while (i < points.size() && !(points[i].*coord >= v))
    ++i;
  return i;
}

// FirstPointReaching for a coordinate that never falls from one point to the next (the x of every
// table): the same index, found by a bisection whose steps depend only on the table's size, so the
// per-sample lookups run without mispredicted branches.
inline std::size_t FirstPointReachingSorted(std::span<const ParamPoint> points, double ParamPoint::*coord, double v)
{
  const std::size_t n = points.size();
  if (n < 2 || !(points[n - 1].*coord >= v))
    return n; // no point reaches v, or v is NaN
  // The answer lies in base .. base + len - 1.
  std::size_t base = 1;
  for (std::size_t len = n - 1; len > 1;) {
    const std::size_t half = len / 2;
    base = points[base + half - 1].*coord < v ? base + half : base;
    len -= half;
  }
  return base;
}

// FirstPointReachingSorted by x, walked from an estimated index (for tables with nearly even
// spacing, where the estimate is off by a point or two): the same index.
inline std::size_t FirstPointReachingFrom(std::span<const ParamPoint> points, double v, std::size_t guess)
{
  const std::size_t n = points.size();
  if (n < 2 || !(points[n - 1].x >= v))
    return n;
  std::size_t i = std::clamp<std::size_t>(guess, 1, n - 1);
  while (i > 1 && points[i - 1].x >= v)
    --i;
  while (points[i].x < v)
    ++i;
  return i;
}

// The cutoff table's segment end for v, by binary search: the first index in 1..18 whose coordinate
// is at least v (18 when none before it is).
inline std::size_t VcfCutoffSegmentEnd(double ParamPoint::*coord, double v)
{
  const auto first = std::lower_bound(kVcfCutoffPoints.begin() + 1, kVcfCutoffPoints.end() - 1, v,
                                      [coord](const ParamPoint& p, double w) { return p.*coord < w; });
  return static_cast<std::size_t>(first - kVcfCutoffPoints.begin());
}

// log2 of each frequency of kVcfCutoffPoints. The cutoff curve interpolates on the logarithm of the
// frequency, and the voices read the same table. The values are what the C library's log2 returns
// for those frequencies (the tests recompute them); being constant, no reader can see the table
// before it is filled, whatever the order of static initialisation.
inline constexpr std::array<double, kVcfCutoffPoints.size()> kVcfCutoffLog2 = {
    0x1.2934f0979a371p+1, 0x1.149a784bcd1b9p+2, 0x1.730242b892cdep+2, 0x1.8ba0f4783819fp+2, 0x1.b3da1669ae9d7p+2,
    0x1.d7387394df2e3p+2, 0x1.f9fbb7bb5cee3p+2, 0x1.11086bdb2d37cp+3, 0x1.23333e280a642p+3, 0x1.3874ccfbebc05p+3,
    0x1.4bbd1e73b3571p+3, 0x1.5f3473f998a1cp+3, 0x1.76bd29cb89f64p+3, 0x1.89b9cf8b1004p+3,  0x1.9f2cd539a6dc4p+3,
    0x1.b2db66e7f65aep+3, 0x1.c1bb7691af538p+3, 0x1.d0f7a3e8df32cp+3, 0x1.dbecf3ded9b1ep+3,
};

} // namespace cv9
