// EQ, compressor and distortion, measured from rendered audio.
#include "fx/dsp/Compressor.h"
#include "fx/dsp/Distortion.h"
#include "fx/dsp/EQ3Band.h"
#include "tests/fx/dsp/FxTestSupport.h"

#include <gtest/gtest.h>

namespace cv9::dsp::test {
namespace {

TEST(EQ3Band, UnityGainsAreTransparent)
{
  // Direct-form sums do not cancel bit for bit: transparent within 1e-12.
  ScopedFlushDenormals ftz;
  const auto in = noise(20000, 5);
  // Gain knobs 0, 2 and 4 sit at 0.5 while 1, 3 and 5 take scattered values, so the check below
  // holds for those other settings too.
  auto eq = makeEffect<EQ3Band>(48000, {{0, 0.5}, {1, 0.3}, {2, 0.5}, {3, 0.7}, {4, 0.5}, {5, 0.1}});
  const Stereo out = run(*eq, in);
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_NEAR(out.left[i], in[i], 1e-12) << i;
}

// Gain in dB at hz, using one of three probes. DC reads the last of 200000 samples of 1.0. Nyquist
// reads the last sample of an alternating ±1 signal. Any other frequency fits a sine over samples
// 48000 to 96000, skipping the first 48000 while the filters settle.
double eqGainDb(EQ3Band& eq, double hz, double sr)
{
  // Clears the state left by the previous measurement on the same instance.
  eq.reset();
  // Exact comparisons work here because callers pass 0.0 or exactly sr / 2. The 9922.5 Hz case at
  // 22050 falls through to the sine fit.
  if (hz == 0.0) {
    const Stereo out = run(eq, std::vector<double>(200000, 1.0));
    return toDb(out.left.back());
  }
  if (hz == sr / 2) {
    std::vector<double> alt(20000);
    for (size_t i = 0; i < alt.size(); ++i)
      alt[i] = i % 2 ? -1.0 : 1.0;
    const Stereo out = run(eq, alt);
    return toDb(std::abs(out.left.back()));
  }
  // At 48 kHz, 1000 Hz puts exactly 1000 cycles in the fitted window, so toneAmplitude is exact
  // there.
  const Stereo out = run(eq, sine(hz, sr, 96000));
  return toDb(toneAmplitude(out.left, hz, sr, 48000, 48000));
}

TEST(EQ3Band, MeasuredResponseMatchesTheDesign)
{
  // A shelf gives half its dB at its corner; three sections of a third each make the band's gain.
  ScopedFlushDenormals ftz;
  struct Case {
    const char* name;
    double sampleRate;
    Params params;
    double hz;
    double db;
  };
  const Case cases[] = {
      {"low gain 0 at DC", 48000, {{0, 0.0}}, 0.0, -36.0},
      {"low shelf corner", 48000, {{0, 0.0}, {1, std::log10(4.0)}}, 200.0, -18.0},
      {"mid +12 dB at 1 kHz", 48000, {{2, 1.0}, {3, 0.5}}, 1000.0, 12.0},
      {"high +12 dB at Nyquist", 48000, {{4, 1.0}}, 24000.0, 12.0},
      {"high 12 kHz at 22.05 kHz is designed at 9922.5 Hz", 22050, {{4, 1.0}, {5, 1.0}}, 9922.5, 6.0},
  };
  for (const Case& c : cases) {
    auto eq = std::make_unique<EQ3Band>();
    eq->prepare(c.sampleRate);
    for (const auto& [i, v] : c.params)
      eq->setParam(i, v);
    EXPECT_NEAR(eqGainDb(*eq, c.hz, c.sampleRate), c.db, 0.01) << c.name;
  }
}

// Output level in dB of the compressor after a long DC input at levelDb.
double compressedDcDb(Compressor& c, double levelDb)
{
  // Reset first, so each level starts from a released detector. 200000 samples of constant input
  // then settle the gain, and the last left sample gives the static curve.
  c.reset();
  const double x = std::pow(10.0, levelDb / 20.0);
  double l = 0, r = 0;
  for (int i = 0; i < 200000; ++i) {
    l = x;
    r = x;
    c.process(l, r);
  }
  return toDb(l);
}

TEST(Compressor, StaticCurveKneeAndMakeUp)
{
  ScopedFlushDenormals ftz;
  const double ratio4 = std::sqrt(3.0 / 19.0); // 1 + 19 x^2 = 4
  const double thr20 = 40.0 / 60.0;            // 60 x - 60 = -20
  struct Case {
    const char* name;
    Params params;
    double inDb;
    double outDb;
  };
  // Make-up at -20 dB, ratio 4: min(18, 0.75 x 20 / 2) = 7.5 dB.
  const Case cases[] = {
      {"over the threshold", {{0, thr20}, {1, ratio4}, {6, 0.0}}, -10.0, -10.0},
      {"under the threshold", {{0, thr20}, {1, ratio4}, {6, 0.0}}, -40.0, -32.5},
      {"knee 6: 3 dB under", {{0, thr20}, {1, ratio4}, {6, 0.25}}, -23.0, -23.0 + 7.5},
      {"knee 6: at the threshold", {{0, thr20}, {1, ratio4}, {6, 0.25}}, -20.0, -20.0 - 0.5625 + 7.5},
      {"knee 6: 3 dB over", {{0, thr20}, {1, ratio4}, {6, 0.25}}, -17.0, -17.0 - 2.25 + 7.5},
      {"threshold 0: no make-up", {{0, 1.0}, {1, ratio4}}, -20.0, -20.0},
      {"threshold -60, ratio 20: 18 dB make-up", {{0, 0.0}, {1, 1.0}}, -80.0, -62.0},
      {"ratio 1: unchanged", {{0, thr20}, {1, 0.0}}, -6.0, -6.0},
  };
  // Tracing ratio 4 (slope 0.75) at threshold -20: -10 dB in is 10 dB over, so it loses 7.5 dB and
  // the 7.5 dB make-up returns it to -10. With knee 6, reduction is 0.75 × (over + 3)² / 12,
  // giving 0.5625 dB at the threshold and 2.25 dB at 3 dB over.
  for (const Case& c : cases) {
    auto comp = makeEffect<Compressor>(48000, c.params);
    EXPECT_NEAR(compressedDcDb(*comp, c.inDb), c.outDb, 1e-6) << c.name;
  }
}

TEST(Compressor, AttackAndReleaseTimeConstants)
{
  // A step from -60 to 0 dB over a -40 dB threshold at ratio 20: the reduction reaches 1 - 1/e of
  // its final value after the attack time; back at -60 dB it falls to 1/e after the release time.
  ScopedFlushDenormals ftz;
  const double attackKnob = std::log(100.0) / std::log(2000.0); // 10 ms
  const double releaseKnob = std::log(20.0) / std::log(200.0);  // 100 ms
  auto comp = makeEffect<Compressor>(48000, {{0, 1.0 / 3.0}, {1, 1.0}, {2, attackKnob}, {3, releaseKnob}, {6, 0.0}});
  // Threshold knob 1/3 gives -40 dB and ratio 20 gives slope 0.95. The make-up term is 0.95 × 40 /
  // 2 = 19, so the cap of 18 applies.
  const double makeUp = std::min(18.0, 0.95 * 40.0 / 2.0);
  std::vector<double> reduction;
  for (int i = 0; i < 48000; ++i) {
    // Sample 24000 drops to 0.001 (-60 dB), under the threshold, so the reduction releases back
    // toward 0.
    const double x = i < 24000 ? 1.0 : 0.001;
    double l = x, r = x;
    comp->process(l, r);
    // Adding the make-up back isolates the gain reduction. At 0 dB in, 40 dB over the threshold,
    // it settles at 0.95 × 40 = 38 dB.
    reduction.push_back(toDb(x) + makeUp - toDb(l));
  }
  const double full = reduction[23999];
  EXPECT_NEAR(full, 0.95 * 40.0, 1e-6);
  // Returns the offset from `from` of the first sample crossing target in the given direction, or
  // -1 if it never does.
  auto firstAtOrBelow = [&](size_t from, double target, bool rising) {
    for (size_t i = from; i < reduction.size(); ++i) {
      if (rising ? reduction[i] >= target : reduction[i] <= target)
        return static_cast<double>(i - from);
    }
    return -1.0;
  };
  // At 48 kHz, 480 samples are 10 ms of attack and 4800 samples are 100 ms of release.
  EXPECT_NEAR(firstAtOrBelow(0, full * (1.0 - std::exp(-1.0)), true), 480.0, 2.0);
  EXPECT_NEAR(firstAtOrBelow(24000, full * std::exp(-1.0), false), 4800.0, 2.0);
}

TEST(Distortion, TubeCurveAndAlgoRounding)
{
  struct Case {
    double algo;
    double in;
    double out;
  };
  // Drive 0 dB and output 0 dB: the curve itself.
  for (const Case c : {Case{0.625, 1.0, std::tanh(1.2)}, Case{0.625, -1.0, std::tanh(-0.7)}, Case{0.5, 1.0, 0.5},
                       Case{0.0, 3.0, 1.0}, Case{1.0, 1.0, 1.0 / std::sqrt(2.0)}}) {
    Distortion d;
    d.setParam(0, c.algo);
    d.setParam(1, 0.0);
    d.setParam(2, 0.5);
    double l = c.in, r = c.in;
    d.process(l, r);
    EXPECT_NEAR(l, c.out, 1e-15) << c.algo << " " << c.in;
  }
  EXPECT_NEAR(std::tanh(1.2), 0.8337, 1e-4);
  EXPECT_NEAR(std::tanh(-0.7), -0.6044, 1e-4);
}

TEST(Distortion, SymmetricCurvesMakeOnlyOddHarmonicsAndTubeAddsEven)
{
  const double sr = 48000, f = 1000;
  for (int curve = 0; curve <= 4; ++curve) {
    auto d = std::make_unique<Distortion>();
    // curve / 4.0 spreads the five curves over knob values 0, 0.25, 0.5, 0.75 and 1.
    d->setParam(0, curve / 4.0);
    d->setParam(1, 0.5); // 18 dB of drive
    // 4800 samples at 48 samples per cycle hold exactly 100 cycles, so each harmonic fit is exact.
    const Stereo out = run(*d, sine(f, sr, 4800, 0.5));
    const double h1 = toneAmplitude(out.left, f, sr, 0, 4800);
    const double h2 = toneAmplitude(out.left, 2 * f, sr, 0, 4800);
    const double h3 = toneAmplitude(out.left, 3 * f, sr, 0, 4800);
    EXPECT_GT(h3 / h1, 0.01) << "curve " << curve;
    // Only the curve equal to Distortion::kTube must produce a second harmonic. Every other curve
    // must keep it below 1e-12 of the fundamental.
    if (curve == Distortion::kTube) {
      EXPECT_GT(h2 / h1, 0.01);
    } else {
      EXPECT_LT(h2 / h1, 1e-12) << "curve " << curve;
    }
  }
}

} // namespace
} // namespace cv9::dsp::test
