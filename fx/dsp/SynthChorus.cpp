// Two-delay polysynth chorus: two models, three modes, width and an amount crossfade.
#include "fx/dsp/SynthChorus.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

namespace {

struct ModelRow {
  double rateHz, delayMs, depth, wet, direct, input, inLpHz, outLpHz, widthScale;
};

// Rows: model "60" modes I, II, I+II, then model "106".
constexpr ModelRow kModelTable[6] = {
    {0.51, 7.2, 0.16, 0.86, 0.92, 1.18, 7200, 5200, 1.0}, {0.86, 6.7, 0.24, 0.94, 0.9, 1.24, 7200, 5200, 1.0},
    {7.1, 5.8, 0.12, 0.72, 0.95, 1.12, 7600, 5600, 1.04}, {0.6, 6.6, 0.18, 0.88, 0.9, 1.1, 8400, 6300, 1.08},
    {1.08, 6.1, 0.28, 1.0, 0.88, 1.14, 8500, 6500, 1.14}, {6.7, 5.3, 0.15, 0.8, 0.92, 1.08, 9000, 7000, 1.16},
};

} // namespace

// Only the derived values are computed here. The lines start zeroed from their member
// initializers, at the default 48000 Hz.
SynthChorus::SynthChorus() { updateModel(); }

void SynthChorus::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  updateModel();
  reset();
}

void SynthChorus::reset()
{
  mLeft = Line{};
  mRight = Line{};
  mPhase = 0.0;
}

void SynthChorus::updateModel()
{
  // Rows 0..2 are model 0 and rows 3..5 are model 1. For example, model 1 in mode 2 uses row 5.
  const ModelRow& row = kModelTable[mModel * 3 + mMode];
  mBase = mSampleRate * row.delayMs * 0.001;
  mDepth = row.depth;
  mWet = row.wet;
  mDirect = row.direct;
  mInGain = row.input;
  mWidthScale = row.widthScale;
  mInCoeff = fx::lowPassCoeff(row.inLpHz, mSampleRate);
  mOutCoeff = fx::lowPassCoeff(row.outLpHz, mSampleRate);
  mIncrement = fx::kTwoPi * row.rateHz / mSampleRate;
  // The output gain depends on both the row and the width, so it is recomputed here.
  updateNormalization();
}

void SynthChorus::updateNormalization()
{
  // This keeps the full-amount output near unity gain. For row 0 at width 1: 1 / (1 * 1.18 * 0.86
  // + 0.92), which is 1 / 1.9348, about 0.517.
  mNormalization = 1.0 / (std::max(mWidthScale * mWidth, 1.0) * mInGain * mWet + mDirect);
}

void SynthChorus::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0: {
    const int model = fx::roundEnum(x, 0, 1);
    // The model is rebuilt only on a real change. The delay lines are not cleared when it is.
    if (model != mModel) {
      mModel = model;
      updateModel();
    }
    break;
  }
  case 1: {
    const int mode = fx::roundEnum(2.0 * x, 0, 2);
    if (mode != mMode) {
      mMode = mode;
      updateModel();
    }
    break;
  }
  case 2:
    // Width enters the normalization through max(widthScale * width, 1), so the normalization is
    // recomputed.
    mWidth = 2.0 * x;
    updateNormalization();
    break;
  case 3:
    mAmount.set(x);
    break;
  default:
    break;
  }
}

void SynthChorus::glideParam(int index, double value, int frames)
{
  // Only index 3 glides here; every other index is applied at once through setParam.
  if (index == 3) // the amount crossfades dry and wet: frame by frame
    mAmount.glide(fx::clamp01(value), frames);
  else
    setParam(index, value);
}

inline double SynthChorus::step(Line& line, double input, double tri)
{
  line.inLp += (input - line.inLp) * mInCoeff;
  line.buf[line.write] = line.inLp;
  // The LFO scales the delay as base / m. Row 0 at 48000 Hz has a base of 345.6 samples. With tri
  // = +1, m is 1.16 and the delay is about 297.9 samples; with tri = -1, m is 0.84 and the delay
  // is about 411.4 samples.
  const double m = std::clamp(1.0 + tri * mDepth, 0.55, 1.55);
  // Clamping the delay to 1..4092 keeps every read inside the 4096-sample line.
  const double d = std::clamp(mBase / m, 1.0, 4092.0);
  const double read = fx::readRing<kLineSize>(line.buf, line.write, d);
  line.write = (line.write + 1) & (kLineSize - 1);
  line.outLp += (read - line.outLp) * mOutCoeff;
  return line.outLp;
}

void SynthChorus::process(double& left, double& right)
{
  const double cycles = mPhase / fx::kTwoPi;
  // f is the fractional cycle, and |f - 0.5| * 4 - 1 gives the triangle. f = 0 gives +1, f = 0.25
  // gives 0 and f = 0.5 gives -1.
  const double tri = std::abs(cycles - std::floor(cycles) - 0.5) * 4.0 - 1.0;
  fx::advancePhase(mPhase, mIncrement);

  // Both lines take the same mono input. They differ only by the sign of the triangle.
  const double mono = (left + right) * 0.5;
  const double input = mono * mInGain;
  const double outL = step(mLeft, input, tri);
  const double outR = step(mRight, input, -tri);

  const double mid = (outL + outR) * 0.5;
  const double side = (outL - outR) * 0.5 * mWidth * mWidthScale;
  const double direct = mono * mDirect;
  const double amount = mAmount.next();
  // An amount of 1 gives the normalized wet-plus-direct mix. An amount of 0 passes the dry input
  // through unchanged.
  left = ((mid + side) * mWet + direct) * mNormalization * amount + (1.0 - amount) * left;
  right = ((mid - side) * mWet + direct) * mNormalization * amount + (1.0 - amount) * right;
}

} // namespace cv9::dsp
