// Oscillator waveforms, band-limiting, hard sync and the coloured noise.
#include "engine/Oscillator.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace cv9::dsp;

namespace {

Oscillator makeOsc(OscWaveform w, double rate, double hz)
{
  Oscillator o;
  o.prepare(rate);
  o.waveform = w;
  o.setFrequency(hz);
  return o;
}

std::vector<double> run(Oscillator& o, int n)
{
  std::vector<double> out;
  for (int i = 0; i < n; ++i)
    out.push_back(o.tick());
  return out;
}

} // namespace

TEST(Oscillator, FreshSawStartsAtZero)
{
  for (double hz : {30.0, 440.0, 5000.0}) {
    Oscillator o = makeOsc(OscWaveform::Sawtooth, 48000.0, hz);
    EXPECT_EQ(o.tick(), 0.0) << hz;
    EXPECT_GT(o.tick(), -1.0);
  }
}

TEST(Oscillator, PulseLevelFollowsWidth)
{
  // Width 0 and 1 are constants; narrow pulses are held at 0.59 of the square's level.
  Oscillator zero = makeOsc(OscWaveform::Pulse, 48000.0, 440.0);
  zero.setPulseWidth(0.0);
  Oscillator one = makeOsc(OscWaveform::Pulse, 48000.0, 440.0);
  one.setPulseWidth(1.0);
  for (int i = 0; i < 500; ++i) {
    ASSERT_NEAR(zero.tick(), -0.59, 1e-12);
    ASSERT_NEAR(one.tick(), 1.0, 1e-12);
  }
  struct Case {
    double width;
    double level;
  } cases[] = {{0.005, 0.59}, {0.014, 0.59}, {0.032, 0.59 + 0.41 * 0.5}, {0.05, 1.0}, {0.3, 1.0}};
  for (const Case& c : cases) {
    // At a low pitch, a sample in the middle of the high part shows the level.
    Oscillator o = makeOsc(OscWaveform::Pulse, 48000.0, 1.0);
    o.setPulseWidth(c.width);
    o.setPhase(c.width / 2.0);
    EXPECT_NEAR(o.tick(), c.level, 1e-9) << "width " << c.width;
  }
}

TEST(Oscillator, TriangleColouringVanishesAtHighIncrements)
{
  // At dt >= 0.235 no colouring harmonic is below 0.47: the output is the corner-corrected triangle.
  const double dt = 0.24;
  Oscillator o = makeOsc(OscWaveform::Triangle, 48000.0, dt * 48000.0);
  for (int i = 0; i < 50; ++i) {
    const double p = o.phase();
    double expected = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    const double u = (p - 0.5) / dt;
    if (u > -1.0 && u < 1.0)
      expected -= polyBlamp(u) * 8.0 * dt;
    if (p < dt)
      expected += polyBlamp(p / dt) * 8.0 * dt;
    else if (p > 1.0 - dt)
      expected += polyBlamp((p - 1.0) / dt) * 8.0 * dt;
    ASSERT_NEAR(o.tick(), expected, 1e-12) << i;
  }
  // At a low pitch the colouring is there: the second harmonic sits about 31 dB under the first.
  Oscillator low = makeOsc(OscWaveform::Triangle, 48000.0, 100.0);
  const std::vector<double> x = run(low, 48000);
  const double h1 = cv9::test::toneAmplitude(x, 48000.0, 100.0);
  const double h2 = cv9::test::toneAmplitude(x, 48000.0, 200.0);
  EXPECT_NEAR(cv9::test::toDb(h2 / h1), -31.0, 1.5);
}

TEST(Oscillator, PrepareKeepsPitchAndClampsToHalfTheRate)
{
  Oscillator o = makeOsc(OscWaveform::Sawtooth, 48000.0, 1000.0);
  o.prepare(96000.0);
  EXPECT_DOUBLE_EQ(o.increment() * 96000.0, 1000.0);
  o.setFrequency(20000.0);
  o.prepare(22050.0);
  EXPECT_DOUBLE_EQ(o.increment(), 0.5);
}

TEST(Oscillator, HardSyncDipsAndRestarts)
{
  // Two identical slaves, one synced: their difference after the sync shows the step correction
  // and the 1.2 exp(-n/tau) dip with tau = 2 samples at 48 kHz, ending after 8 tau.
  Oscillator free = makeOsc(OscWaveform::Square, 48000.0, 50.0);
  Oscillator synced = makeOsc(OscWaveform::Square, 48000.0, 50.0);
  for (int i = 0; i < 100; ++i) {
    free.tick();
    synced.tick();
  }
  synced.hardSync(0.0);
  free.setPhase(synced.phase());
  // The first tick after the sync carries the residual correction on top of the dip.
  synced.tick();
  free.tick();
  for (int n = 1; n < 16; ++n)
    EXPECT_NEAR(synced.tick() - free.tick(), -1.2 * std::exp(-n / 2.0), 1e-12) << n;
  EXPECT_NEAR(synced.tick() - free.tick(), 0.0, 1e-12);

  // A second sync inside the dip restarts it from n = 0.
  synced.hardSync(0.0);
  free.setPhase(synced.phase());
  synced.tick();
  free.tick();
  synced.hardSync(0.0);
  free.setPhase(synced.phase());
  synced.tick();
  free.tick();
  EXPECT_NEAR(synced.tick() - free.tick(), -1.2 * std::exp(-0.5), 1e-12);
}

TEST(Oscillator, ExternalNoiseNeverWraps)
{
  Oscillator o = makeOsc(OscWaveform::Noise, 48000.0, 20000.0);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(o.tickExternalNoise(0.25 * i), 0.25 * i);
    ASSERT_FALSE(o.wrapped());
  }
  EXPECT_EQ(o.phase(), 0.0);
}

TEST(Oscillator, NoiseIsDeterministicAndColoured)
{
  Oscillator a = makeOsc(OscWaveform::Noise, 96000.0, 0.0);
  Oscillator b = makeOsc(OscWaveform::Noise, 96000.0, 0.0);
  EXPECT_DOUBLE_EQ(a.noiseGain(), 0.632);
  const std::vector<double> x = run(a, 96000 * 2);
  EXPECT_EQ(x, run(b, 96000 * 2));
  // Frozen samples (reviewed once; any change to the registers, the filters or their order shows
  // here). The tolerance allows for last-bit differences of the C library's cos, sin and pow.
  const struct {
    int index;
    double value;
  } golden[] = {{0, -0.00074325488637330217},
                {1, -0.0027348984116069559},
                {999, 0.038211365039242329},
                {1999, 0.047365153288616138}};
  for (const auto& g : golden)
    EXPECT_NEAR(x[static_cast<std::size_t>(g.index)], g.value, 1e-12 * std::fabs(g.value)) << g.index;
  // Shelves: lows well above the mids, highs well below (about +10.7 and -15.6 dB).
  auto band = [&](double lo, double hi) {
    double s = 0.0;
    int n = 0;
    for (double f = lo; f <= hi; f *= 1.05, ++n)
      s += cv9::test::toneAmplitude(std::vector<double>(x.begin() + 96000, x.end()), 96000.0, f);
    return s / n;
  };
  const double lows = band(25.0, 45.0);
  const double mids = band(400.0, 800.0);
  const double highs = band(6000.0, 10000.0);
  EXPECT_GT(cv9::test::toDb(lows / mids), 6.0);
  EXPECT_LT(cv9::test::toDb(highs / mids), -10.0);
}
