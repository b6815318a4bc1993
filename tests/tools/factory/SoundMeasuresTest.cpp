// The factory set's sound measures on signals whose answers are known: the loudness of a sine as
// the loudness standard's own test signals give it, its gates, and a true peak between samples.
#include "tools/factory/SoundMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cv9::factory {
namespace {

// Stereo sine, the same in both channels, at `level` dBFS peak for each of the (seconds, level)
// parts in turn.
Audio Sine(double hz, std::initializer_list<std::pair<double, double>> parts, double phase = 0.0)
{
  Audio a;
  a.sampleRate = 48000;
  std::size_t i = 0;
  for (const auto& [seconds, level] : parts) {
    const double amplitude = std::pow(10.0, level / 20.0);
    for (std::size_t end = i + static_cast<std::size_t>(seconds * a.sampleRate); i < end; ++i) {
      const double x = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / a.sampleRate + phase);
      a.left.push_back(x);
      a.right.push_back(x);
    }
  }
  return a;
}

TEST(SoundMeasures, IntegratedLoudnessWeighsAndGatesAsTheStandard)
{
  // A 1 kHz stereo sine at -23 dBFS reads -23 LUFS (the K-weighting's gain at 1 kHz is what the
  // -0.691 offset takes back); a tenth of a LU for the block edges.
  EXPECT_NEAR(IntegratedLoudness(Sine(1000.0, {{4.0, -23.0}})), -23.0, 0.1);
  // Silence after the tone is below the absolute gate, and a part 20 dB down below the relative
  // one: neither lowers the reading more than the few blocks across the step do (0.3).
  EXPECT_NEAR(IntegratedLoudness(Sine(1000.0, {{3.0, -20.0}, {3.0, -300.0}})), -20.0, 0.3);
  EXPECT_NEAR(IntegratedLoudness(Sine(1000.0, {{3.0, -20.0}, {3.0, -40.0}})), -20.0, 0.3);
  // The high-pass stage takes about 13 dB off 20 Hz; the shelf adds 4 dB at 10 kHz, less the 0.691
  // offset that the 1 kHz reading needs.
  EXPECT_NEAR(IntegratedLoudness(Sine(20.0, {{4.0, -20.0}})), -33.0, 1.5);
  EXPECT_NEAR(IntegratedLoudness(Sine(10000.0, {{4.0, -20.0}})), -16.7, 0.2);
  EXPECT_EQ(IntegratedLoudness(Sine(1000.0, {{4.0, -80.0}})), -300.0) << "every block under -70 LUFS";
}

TEST(SoundMeasures, TruePeakFindsThePeakBetweenSamples)
{
  // A quarter of the rate, 45 degrees off the samples: they read 3 dB below the wave's crest.
  const Audio a = Sine(12000.0, {{0.5, -6.0}}, std::numbers::pi / 4.0);
  double samplePeak = 0.0;
  for (double x : a.left)
    samplePeak = std::max(samplePeak, std::abs(x));
  EXPECT_NEAR(20.0 * std::log10(samplePeak), -9.0, 0.1);
  EXPECT_NEAR(TruePeakDb(a), -6.0, 0.3);
}

TEST(SoundMeasures, Correlation)
{
  Audio a = Sine(220.0, {{1.0, -12.0}});
  EXPECT_DOUBLE_EQ(ChannelCorrelation(a), 1.0);
  for (std::size_t i = 0; i < a.right.size(); ++i)
    a.right[i] = std::cos(2.0 * std::numbers::pi * 220.0 * i / a.sampleRate);
  EXPECT_NEAR(ChannelCorrelation(a), 0.0, 0.01) << "a quarter period apart";
}

TEST(SoundMeasures, MonoLossIsWhatTheMonoSumLoses)
{
  Audio a = Sine(220.0, {{1.0, -12.0}});
  EXPECT_NEAR(MonoLossDb(a), 0.0, 1e-9) << "mono";
  for (std::size_t i = 0; i < a.right.size(); ++i)
    a.right[i] = std::cos(2.0 * std::numbers::pi * 220.0 * i / a.sampleRate);
  EXPECT_NEAR(MonoLossDb(a), 3.01, 0.05) << "unrelated channels: the side as strong as the mid";
  for (std::size_t i = 0; i < a.right.size(); ++i)
    a.right[i] = -0.5 * a.left[i];
  // Mid (1 - 0.5) / 2 against the mean of 1 and 0.25: 10 log10(0.625 / 0.0625).
  EXPECT_NEAR(MonoLossDb(a), 10.0, 0.05) << "channels that cancel";
  EXPECT_EQ(MonoLossDb(Sine(220.0, {{0.5, -300.0}})), 0.0) << "silence";
}

// One second of the sum of sines (hz, dB) in both channels.
Audio Partials(std::initializer_list<std::pair<double, double>> partials)
{
  Audio a;
  a.sampleRate = 48000;
  for (std::size_t i = 0; i < 48000; ++i) {
    double x = 0.0;
    for (const auto& [hz, level] : partials)
      x += std::pow(10.0, level / 20.0) * std::sin(2.0 * std::numbers::pi * hz * i / a.sampleRate);
    a.left.push_back(x);
    a.right.push_back(x);
  }
  return a;
}

double Cents(double hz, double cents) { return hz * std::exp2(cents / 1200.0); }

TEST(SoundMeasures, PitchCentreReadsTheNamedPartial)
{
  struct Case {
    const char* what;
    Audio audio;
    double hz, cents;
  };
  const Case cases[] = {
      {"a sine on the note", Partials({{220.0, -12.0}}), 220.0, 0.0},
      {"20 cents sharp, between bins", Partials({{Cents(440.0, 20.0), -12.0}}), 440.0, 20.0},
      {"a detuned pair reads its middle", Partials({{Cents(440.0, -4.0), -12.0}, {Cents(440.0, 10.0), -12.0}}), 440.0,
       3.0},
      {"a weak low partial under a strong one", Partials({{Cents(32.7, -9.0), -40.0}, {65.4, -6.0}}), 32.7, -9.0},
      // A bell: the partial named is read, not the louder ones a few semitones off it.
      {"the named partial among inharmonic ones",
       Partials({{Cents(1046.5, 130.0), -6.0}, {Cents(1046.5, -5.0), -20.0}, {Cents(1046.5, -250.0), -3.0}}), 1046.5,
       -5.0},
      {"60 cents flat, found within the semitone", Partials({{Cents(523.25, -60.0), -12.0}}), 523.25, -60.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PitchCentreCents(c.audio, c.hz, 0.1, 0.9), c.cents, 1.0) << c.what;
  EXPECT_TRUE(std::isnan(PitchCentreCents(Partials({{440.0, -12.0}}), 440.0, 0.1, 0.15))) << "too short to read";
}

TEST(SoundMeasures, StrongestPartialIsTheLoudestPeakWhereverItLies)
{
  struct Case {
    const char* what;
    Audio audio;
    double hz;
  };
  const Case cases[] = {
      {"a harmonic tone's fundamental", Partials({{220.0, -6.0}, {440.0, -12.0}, {660.0, -16.0}}), 220.0},
      {"a bell's sharp prime over its weaker hum",
       Partials({{Cents(523.25, -1200.0), -20.0}, {Cents(523.25, 237.0), -6.0}}), Cents(523.25, 237.0)},
      {"a detuned pair reads its middle", Partials({{Cents(440.0, -4.0), -12.0}, {Cents(440.0, 10.0), -12.0}}),
       Cents(440.0, 3.0)},
      {"a low note's fundamental", Partials({{65.41, -6.0}, {130.81, -12.0}}), 65.41},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(1200.0 * std::log2(StrongestPartialHz(c.audio, 0.1, 0.9) / c.hz), 0.0, 1.0) << c.what;
  EXPECT_TRUE(std::isnan(StrongestPartialHz(Partials({{440.0, -12.0}}), 0.1, 0.15))) << "too short to read";
}

TEST(SoundMeasures, LoudFramePeaksFollowTheLoudestBinWhileTheSoundIsLoud)
{
  // Half a second of 500 Hz, then half a second of 5 kHz 10 dB down, then 40 dB down.
  Audio a = Sine(500.0, {{0.5, -6.0}});
  const Audio b = Sine(5000.0, {{0.5, -16.0}, {0.5, -46.0}});
  a.left.insert(a.left.end(), b.left.begin(), b.left.end());
  a.right.insert(a.right.end(), b.right.begin(), b.right.end());
  const std::vector<double> loud = LoudFramePeaksHz(a, 20.0);
  ASSERT_FALSE(loud.empty());
  EXPECT_NEAR(loud.front(), 500.0, 12.0);
  EXPECT_NEAR(*std::max_element(loud.begin(), loud.end()), 5000.0, 12.0) << "10 dB down is still loud";
  // The frames are 4096 samples every 2048: about 11 in each part, the quiet one left out.
  EXPECT_LT(loud.size(), 26u);
  EXPECT_GT(loud.size(), 18u);
}

} // namespace
} // namespace cv9::factory
