// The delay, measured from rendered audio: echo times, feedback, ping-pong, mix and crossfades.
#include "dsp/Fft.h"
#include "fx/dsp/Delay.h"
#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"
#include "tests/fx/dsp/FxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <limits>

namespace cv9::dsp::test {
namespace {

size_t loudestAfter(const std::vector<double>& x, size_t from)
{
  size_t best = from;
  for (size_t i = from; i < x.size(); ++i) {
    if (std::abs(x[i]) > std::abs(x[best]))
      best = i;
  }
  return best;
}

TEST(Delay, ImpulseEchoesAtTheDelayTime)
{
  ScopedFlushDenormals ftz;
  struct Case {
    const char* name;
    Params params;
    size_t expected;
  };
  const Case cases[] = {
      {"1/4 at 120 BPM", {{0, 0.0}, {1, 9.0 / 11.0}, {7, 1.0}}, 24000},
      {"1/2 at 120 BPM", {{0, 0.0}, {1, 1.0}, {7, 1.0}}, 48000},
      {"1/16 default", {{7, 1.0}}, 6000},
      {"free 2000 ms", {{0, 1.0}, {2, 1.0}, {7, 1.0}}, 96000},
  };
  for (const Case& c : cases) {
    auto d = std::make_unique<Delay>();
    d->prepare(48000);
    d->setTempo(120);
    for (const auto& [i, v] : c.params)
      d->setParam(i, v);
    // The crossfade into a retargeted time lasts 960 samples; let it finish before the impulse.
    std::vector<double> in(c.expected + 2000, 0.0);
    in[1000] = 1.0;
    const Stereo out = run(*d, in);
    EXPECT_EQ(loudestAfter(out.left, 1001), 1000 + c.expected) << c.name;
    EXPECT_NEAR(out.left[1000 + c.expected], 1.0, 1e-12) << c.name;
  }
}

TEST(Delay, RepeatsDecayByTheFeedbackAndOnlyTheyAreToneFiltered)
{
  // Tone at 500 Hz passes DC with gain 1, so the sum of each repeat shrinks by 0.95 x Feedback,
  // while the first echo stays a single unfiltered sample.
  ScopedFlushDenormals ftz;
  auto d = makeEffect<Delay>(48000, {{0, 1.0}, {2, std::log(100.0) / std::log(2000.0)}, {4, 0.5}, {5, 0.0}, {7, 1.0}});
  const size_t delay = 4800;
  const Stereo out = run(*d, impulse(delay * 4 + 10));
  EXPECT_NEAR(out.left[delay], 1.0, 1e-9);
  EXPECT_NEAR(out.left[delay + 1], 0.0, 1e-9);
  auto echoSum = [&](size_t k) {
    double s = 0;
    for (size_t i = k * delay - 10; i < (k + 1) * delay - 10; ++i)
      s += out.left[i];
    return s;
  };
  EXPECT_NEAR(echoSum(2) / echoSum(1), 0.475, 1e-3);
  EXPECT_NEAR(echoSum(3) / echoSum(2), 0.475, 1e-3);
}

TEST(Delay, PingPongStartsLeftAndAlternates)
{
  ScopedFlushDenormals ftz;
  const double freeTime = std::log(100.0) / std::log(2000.0); // 100 ms = 4800 samples
  {
    auto d = makeEffect<Delay>(48000, {{0, 1.0}, {2, freeTime}, {3, 1.0}, {4, 0.0}, {6, 0.5}, {7, 1.0}});
    const Stereo out = run(*d, impulse(20000));
    // 2000^x is not exactly 100 ms: allow the interpolation's neighbour a trace.
    EXPECT_NEAR(out.left[4800], 1.0, 1e-9);
    for (size_t i = 1; i < out.left.size(); ++i) {
      ASSERT_NEAR(out.right[i], 0.0, 1e-15) << i;
      if (i != 4800) {
        ASSERT_NEAR(out.left[i], 0.0, 1e-9) << i;
      }
    }
  }
  {
    auto d = makeEffect<Delay>(48000, {{0, 1.0}, {2, freeTime}, {3, 1.0}, {4, 0.5}, {5, 1.0}, {6, 0.5}, {7, 1.0}});
    const Stereo out = run(*d, impulse(20000));
    for (size_t k = 1; k <= 3; ++k) {
      const bool onLeft = k % 2 == 1;
      const double l = std::abs(out.left[k * 4800]), r = std::abs(out.right[k * 4800]);
      EXPECT_GT(onLeft ? l : r, 0.1) << "repeat " << k;
      EXPECT_LT(onLeft ? r : l, 1e-9) << "repeat " << k;
    }
  }
}

TEST(Delay, MixZeroIsDryAndHalfMixIsEqualPower)
{
  ScopedFlushDenormals ftz;
  const auto in = noise(10000, 7);
  auto dry = makeEffect<Delay>(48000, {{4, 0.7}, {7, 0.0}});
  const Stereo a = run(*dry, in, in);
  EXPECT_EQ(a.left, in);
  EXPECT_EQ(a.right, in);

  auto half = makeEffect<Delay>(48000, {{7, 0.5}});
  const Stereo b = run(*half, impulse(7000));
  EXPECT_NEAR(b.left[0], 0.70710678, 1e-8);
  EXPECT_NEAR(b.left[6000], 0.70710678, 1e-8);
}

TEST(Delay, TempoAndTimeChangesRetargetOnlyWhenTheyShould)
{
  ScopedFlushDenormals ftz;
  auto d = makeEffect<Delay>(48000, {{1, 9.0 / 11.0}}); // synced "1/4"
  d->setTempo(120);
  for (double bpm : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 120.0000001})
    d->setTempo(bpm);
  EXPECT_EQ(d->currentDelay(), 24000.0);
  d->setTempo(60);
  EXPECT_EQ(d->currentDelay(), 48000.0);
}

TEST(Delay, DivisionChangeInFreeModeIsSilentAndModeSwitchFadesWithoutAClick)
{
  ScopedFlushDenormals ftz;
  const auto in = sine(220.0, 48000, 40000, 0.5);
  auto a = makeEffect<Delay>(48000, {{0, 1.0}, {7, 1.0}});
  auto b = makeEffect<Delay>(48000, {{0, 1.0}, {7, 1.0}});
  Stereo outA{in, in}, outB{in, in};
  for (size_t i = 0; i < in.size(); ++i) {
    if (i == 20000)
      b->setParam(1, 1.0); // synced "1/2" stored while free
    a->process(outA.left[i], outA.right[i]);
    b->process(outB.left[i], outB.right[i]);
  }
  EXPECT_EQ(outA.left, outB.left);

  // Switching to Sync now fades from 350 ms to 1 s over 960 samples.
  Stereo out{in, in};
  size_t fadeFrames = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (i == 30000)
      b->setParam(0, 0.0);
    b->process(out.left[i], out.right[i]);
    fadeFrames += b->crossfading() ? 1 : 0;
  }
  EXPECT_EQ(fadeFrames, 959u); // the frame that starts the fade is the first of 960
  const double steady = maxStep(out.left, 25000, 30000);
  EXPECT_LT(maxStep(out.left, 30000, 31000), 2.0 * steady);
}

// The free time value for a delay in milliseconds.
double freeTime(double ms) { return std::log(ms) / std::log(2000.0); }

TEST(Delay, ASingleTimeChangeCrossfadesTheTwoTapsExactly)
{
  ScopedFlushDenormals ftz;
  // A ramp in, no feedback, full mix, synced "1/4" then "1/8" at 120 bpm (24000 and 12000
  // samples): every read of the line is exact, so the output is the old and the new tap weighted
  // by the quarter-cycle crossfade, to the last bit.
  auto d = makeEffect<Delay>(48000, {{0, 0.0}, {1, 9.0 / 11.0}, {4, 0.0}, {7, 1.0}});
  double dry = 0.0, wet = 0.0;
  fx::equalPowerGains(1.0, dry, wet);
  const auto tap = [](size_t n, double delay) { return n >= delay ? static_cast<double>(n) + 1.0 - delay : 0.0; };
  const size_t change = 30000;
  for (size_t n = 0; n < change + 2000; ++n) {
    if (n == change)
      d->setParam(1, 6.0 / 11.0);
    double read = tap(n, 24000.0);
    if (n >= change + 960)
      read = tap(n, 12000.0);
    else if (n >= change) {
      const double t = static_cast<double>(n - change) / 960.0 * fx::kPi / 2.0;
      read = tap(n, 24000.0) * fx::fastCos(t) + tap(n, 12000.0) * fx::fastSin(t);
    }
    const double x = static_cast<double>(n) + 1.0;
    double l = x, r = x;
    d->process(l, r);
    ASSERT_EQ(l, read * wet + x * dry) << n;
    ASSERT_EQ(r, l);
  }
}

TEST(Delay, TimeAutomatedEveryBlockGlidesWithoutCrackle)
{
  ScopedFlushDenormals ftz;
  // Time swept from 100 to 400 ms in 1.5 s with a point every 64 samples, a 440 Hz tone at full
  // mix: whatever the tap does, nothing may reach above 6 kHz but the tone's own leakage through
  // the window (below -100 dB). Dropping the fading tap at each point left only 32 dB.
  constexpr double kRate = 48000.0;
  constexpr size_t kSweep = 72000, kPoint = 64, kSize = 65536;
  auto d = makeEffect<Delay>(kRate, {{0, 1.0}, {2, freeTime(100.0)}, {4, 0.0}, {7, 1.0}});
  const auto in = sine(440.0, kRate, 24000 + kSweep, 0.5);
  std::vector<double> out(in.size());
  for (size_t n = 0; n < in.size(); ++n) {
    if (n >= 24000 && (n - 24000) % kPoint == 0)
      d->setParam(2, freeTime(100.0 + 300.0 * static_cast<double>(n - 24000) / kSweep));
    double l = in[n], r = in[n];
    d->process(l, r);
    out[n] = l;
  }
  std::vector<std::complex<double>> bins(kSize);
  for (size_t i = 0; i < kSize; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kSize);
    bins[i] = w * out[24000 + 4000 + i];
  }
  dsp::fft(bins);
  double high = 0.0, total = 0.0;
  for (size_t k = 1; k < kSize / 2; ++k) {
    const double e = std::norm(bins[k]);
    total += e;
    if (static_cast<double>(k) * kRate / kSize >= 6000.0)
      high += e;
  }
  const double db = 10.0 * std::log10(high / total);
  std::printf("energy above 6 kHz: %.1f dB\n", db);
  EXPECT_LT(db, -45.0);
}

TEST(Delay, RepeatsEndInZerosWithoutSubnormals)
{
  // 100 ms repeats at half the level each, without flush-to-zero: -200 dBFS after about 3.5 s,
  // exact zeros after it and no float subnormal on the way (they came after about 13 s).
  auto d = makeEffect<Delay>(16000, {{0, 1.0}, {2, freeTime(100.0)}, {4, 0.5 / 0.95}, {5, 0.5}, {7, 0.5}});
  const Tail tail = tailAfterNoise(*d, 16000, 30.0);
  EXPECT_EQ(tail.subnormal, 0u);
  EXPECT_LT(tail.lastSound, 10.0);
}

} // namespace
} // namespace cv9::dsp::test
