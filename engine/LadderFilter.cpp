// Ladder filter coefficients, resonance curves, jitter and the scalar stage update.
#include "engine/LadderFilter.h"

#include "engine/CpuFeatures.h"
#include "dsp/FastTanh.h"
#include "engine/LaneMath.h"
#include "dsp/Smoothstep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace cv9::dsp {

const std::array<double, 41> kLadderFeedbackPoints = {
    0.136, 0.2,   0.27,  0.3,   0.42,  0.55,  0.58,  0.6,   1.376, 1.584, 1.793, 2.083, 2.372, 2.484,
    2.595, 2.74,  2.885, 3.005, 3.124, 3.217, 3.31,  3.433, 3.555, 3.645, 3.734, 3.766, 3.798, 3.831,
    3.864, 3.907, 3.949, 4.005, 4.061, 4.087, 4.112, 4.156, 4.2,   4.2,   4.2,   4.2,   4.2};
const std::array<double, 41> kLadderCompensationPoints = {
    1,      1,      1,      1,      1,      1,      1,      1,      0.8242, 0.7558, 0.6873, 0.6426, 0.598,  0.5543,
    0.5105, 0.4793, 0.448,  0.4148, 0.3816, 0.3585, 0.3355, 0.3101, 0.2848, 0.2692, 0.2537, 0.239,  0.2242, 0.2158,
    0.2075, 0.1949, 0.1823, 0.1738, 0.1654, 0.1568, 0.1482, 0.144,  0.1398, 0.1367, 0.1336, 0.132,  0.1304};

namespace {

constexpr std::array<double, 11> kLadderMakeupHz = {200, 530, 1300, 2000, 3300, 5000, 8000, 12000, 16000, 22000, 30000};
constexpr std::array<double, 11> kLadderMakeupDb = {2.5, 4, 4.8, 6, 7, 6, 3, 0.5, 0, -10, -18};

double log2Of500()
{
  static const double value = std::log2(500.0);
  return value;
}

double log2Of14000()
{
  static const double value = std::log2(14000.0);
  return value;
}

double tableAt(const std::array<double, 41>& table, double r)
{
  const double pos = r * 40.0;
  const int index = std::min(39, static_cast<int>(pos));
  const double frac = pos - index;
  return table[index] + (table[index + 1] - table[index]) * frac;
}

// log2 of the makeup table's frequencies, computed once.
const std::array<double, 11>& ladderMakeupLog2()
{
  static const std::array<double, 11> table = [] {
    std::array<double, 11> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = std::log2(kLadderMakeupHz[i]);
    return t;
  }();
  return table;
}

// Makeup in dB at hz (log2Hz = log2 of hz), interpolated on log2 of the frequency between the first
// point at or above hz and the one before it.
double ladderMakeupDb(double hz, double log2Hz)
{
  if (hz <= 200.0)
    return 2.5;
  if (hz >= 30000.0)
    return -18.0;
  const auto& logs = ladderMakeupLog2();
  std::size_t i = 1;
  while (kLadderMakeupHz[i] < hz)
    ++i;
  const double f = (log2Hz - logs[i - 1]) / (logs[i] - logs[i - 1]);
  return kLadderMakeupDb[i - 1] + f * (kLadderMakeupDb[i] - kLadderMakeupDb[i - 1]);
}

} // namespace

LadderFilter::LadderFilter() : mVectorPath(kCpuHasAvx2) {}

void LadderFilter::laneConstants(VoiceLaneInputs& in)
{
  in.log2Of500 = log2Of500();
  in.log2Of14000 = log2Of14000();
  in.makeupHz = kLadderMakeupHz.data();
  in.makeupLog2 = ladderMakeupLog2().data();
  in.makeupDb = kLadderMakeupDb.data();
}

void LadderFilter::setVectorPath(bool on) { mVectorPath = (on && kCpuHasAvx2) ? 1 : 0; }

void LadderFilter::prepare(double sampleRate)
{
  mSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
  mOversampling = static_cast<std::int32_t>(std::clamp(std::round(192000.0 / mSampleRate), 1.0, 8.0));
  mP3 = std::exp(-2.0 * std::numbers::pi * 3.0 / mSampleRate);
  mJitterNorm = std::sqrt(3.0 * (1.0 + mP3) / (1.0 - mP3));
  mJitterState = 0x12345u;
  mJitter = 0.0;
  mC5 = 1.0 - std::exp(-2.0 * std::numbers::pi * 5000.0 / mSampleRate);
  mC9 = std::exp(-2.0 * std::numbers::pi * 9000.0 / mSampleRate);
  tickJitter();
  mS[0] = mS[1] = mS[2] = mS[3] = 0.0;
  mZ1 = mZ2 = 0.0;
  mLeakIn1 = mLeakOut1 = mLeakIn2 = mLeakOut2 = 0.0;
  mJitter = 0.0;
}

// Also reseeds the jitter, so that a voice starting from silence renders the same every time.
void LadderFilter::reset()
{
  mS[0] = mS[1] = mS[2] = mS[3] = 0.0;
  mZ1 = mZ2 = 0.0;
  mLeakIn1 = mLeakOut1 = mLeakIn2 = mLeakOut2 = 0.0;
  mJitterState = 0x12345u;
  mJitter = 0.0;
}

void LadderFilter::tickJitter()
{
  updateResonanceCurves();
  stepJitter();
  updateCoefficients();
}

void LadderFilter::stepJitter()
{
  mJitterState = mJitterState * 1664525u + 1013904223u;
  const double u = static_cast<double>(mJitterState) / 4294967295.0 * 2.0 - 1.0;
  mJitter = u * (1.0 - mP3) + mP3 * mJitter;
}

void LadderFilter::updateResonanceCurves()
{
  const double r = mResonance;
  mJitterDepth = 0.012 * smoothstep((r - 0.6) / 0.4);
  if (r <= 0.0) {
    mK0 = 0.136;
    mB = 1.0;
  } else if (r >= 1.0) {
    mK0 = 4.2;
    mB = 0.1304;
  } else {
    mK0 = tableAt(kLadderFeedbackPoints, r);
    mB = tableAt(kLadderCompensationPoints, r);
  }
  mBlend = smoothstep((mK0 - 3.5) / (4.1 - 3.5));
  mMakeup = smoothstep((mK0 - 4.05) / (4.2 - 4.05));
}

void LadderFilter::updateCoefficients()
{
  ++mCoefficientUpdates;
  updateStepCoefficient();
  updateFeedback();
}

// The only coefficient the jitter reaches. The corner is kept below 0.49 of the rate and the step
// gain at most 0.9 at the oversampled rate, where the four stages stay stable at every rate.
void LadderFilter::updateStepCoefficient()
{
  const double fs = mOversampling * mSampleRate;
  const double fj = mCutoff * 1.157 * (1.0 + mJitterNorm * mJitter * mJitterDepth);
  const double fc = fj < 1.0 ? 1.0 : std::min(fj, 0.49 * mSampleRate);
  const double twoPi = 2.0 * std::numbers::pi;
  mG = twoPi * std::min(fc, 0.9 * fs / twoPi) / fs;
  mSteps = mOversampling;
}

// Feedback and compensation follow the set cutoff and resonance only (log2 and pow: the costly part).
void LadderFilter::updateFeedback()
{
  const double log2Cutoff = lanemath::log2(std::max(mCutoff, 1.0));
  const double t = (log2Cutoff - log2Of500()) / (log2Of14000() - log2Of500());
  const double v = (mCutoff - 0.32 * mSampleRate) / (0.4 * mSampleRate - 0.32 * mSampleRate);
  mK = mK0 * (1.0 - 0.34 * smoothstep(t)) * (1.0 - smoothstep(v));
  mCompensation = mB;
  if (mMakeup > 0.0)
    mCompensation = mB * (1.0 + mMakeup * (lanemath::pow10(ladderMakeupDb(mCutoff, log2Cutoff) / 20.0) - 1.0));
}

void LadderFilter::setCutoffAndResonance(double hz, double resonance)
{
  const double f = hz < 1.0 ? 1.0 : std::min(hz, 0.49 * mSampleRate);
  const double r = std::clamp(resonance, 0.0, 1.0);
  const bool resonanceChanged = r != mResonance;
  const bool cutoffChanged = f != mCutoff;
  mResonance = r;
  mCutoff = f;
  if (resonanceChanged)
    updateResonanceCurves();
  stepJitter();
  if (cutoffChanged || resonanceChanged) {
    updateCoefficients();
  } else if (mJitterDepth > 0.0) {
    ++mCoefficientUpdates;
    updateStepCoefficient();
  }
}

void LadderFilter::processScalar(double x)
{
  const double g = mG;
  const double k = mK;
  double s0 = mS[0], s1 = mS[1], s2 = mS[2], s3 = mS[3];
  for (int i = 0; i < mSteps; ++i) {
    const double u = x - k * s3;
    const double t0 = fastTanh(s0);
    const double t1 = fastTanh(s1);
    const double t2 = fastTanh(s2);
    const double t3 = fastTanh(s3);
    const double n0 = s0 + g * (fastTanh(u) - t0);
    const double n1 = s1 + g * (t0 - t1);
    const double n2 = s2 + g * (t1 - t2);
    const double n3 = s3 + g * (t2 - t3);
    s0 = n0;
    s1 = n1;
    s2 = n2;
    s3 = n3;
  }
  mS[0] = s0;
  mS[1] = s1;
  mS[2] = s2;
  mS[3] = s3;
}

void LadderFilter::processStages(double x)
{
  if (mVectorPath)
    processAvx(x);
  else
    processScalar(x);
}

double LadderFilter::process(double x)
{
  processStages(x);
  return finish(x);
}

double LadderFilter::finish(double x)
{
  const double y = (1.0 + mK) * mS[3] * mCompensation;
  mLeakOut1 = mC9 * (mLeakOut1 + x - mLeakIn1);
  mLeakIn1 = x;
  mLeakOut2 = mC9 * (mLeakOut2 + mLeakOut1 - mLeakIn2);
  mLeakIn2 = mLeakOut1;
  mZ1 += (y - mZ1) * mC5;
  mZ2 += (mZ1 - mZ2) * mC5;
  return y + mBlend * (mZ2 - y) + 0.029 * mLeakOut2;
}

} // namespace cv9::dsp
