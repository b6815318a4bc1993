// The audio path measured on rendered output: reset coefficients, the duck envelope sample by
// sample, the DC blocker, balance and "Separate", note timing across blocks, and the
// floating-point mode around each block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "params/ParamIndex.h"
#include "tests/core/plugin/BlockSizeRender.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<Corvel9>;
using iplug::test::HostMidi;

// One frame through the output stage, in place.
void OutputFrame(Host& host, double& left, double& right) { host.P().ProcessOutputStage(&left, &right, 1); }

TEST(Corvel9Audio, BalanceGainsKeepTheLouderSideAtFull)
{
  struct Case {
    double b, upper, lower;
  } cases[] = {{0.5, 1, 1}, {0.25, 1.0 / 3.0, 1}, {0.75, 1, 1.0 / 3.0}, {1, 1, 0}, {0, 0, 1}};
  for (const Case& c : cases) {
    const auto [u, l] = BalanceGains(c.b);
    EXPECT_NEAR(u, c.upper, 1e-15) << c.b;
    EXPECT_NEAR(l, c.lower, 1e-15) << c.b;
  }
}

TEST(Corvel9Audio, ResetCoefficientsPerSampleRate)
{
  struct Case {
    double sr;
    double dc;
    double smoothing;
  } cases[] = {
      {48000.0, 0.9976438055, 0.0020811647},
      {44100.0, 1.0 - 113.09733552923255 / 44100.0, 1.0 - std::exp(-1.0 / 441.0)},
      // A rate not above 0 counts as 48000 for the DC blocker; smoothing is off.
      {0.0, 0.9976438055, 1.0},
      {-44100.0, 0.9976438055, 1.0},
  };
  for (const Case& c : cases) {
    Host host(c.sr, 64);
    EXPECT_NEAR(host.P().DcCoefficient(), c.dc, 1e-10) << c.sr;
    EXPECT_NEAR(host.P().SmoothingCoefficient(), c.smoothing, 1e-10) << c.sr;
    const auto& out = host.Process(64, std::vector<HostMidi>{{0, 0x90, 60, 127}});
    for (int i = 0; i < 64; ++i)
      ASSERT_TRUE(std::isfinite(out[0][i]) && std::isfinite(out[1][i])) << c.sr;
  }
}

// The output stage with unit gains and an empty rack: a constant 1 in, and the DC blocker applied
// to the expected duck factor out.
TEST(Corvel9Audio, DuckEnvelopeSampleBySample)
{
  Host host(44100.0, 64);
  host.SetPlain(kParamMaster, 0.0);
  host.SetPlain(kParamPatchVolume, 0.0);
  for (int s = 0; s < kNumFxSlots; ++s)
    host.SetPlain(FxTypeParam(s), 0);
  host.P().OnReset();
  for (int i = 0; i < 1000; ++i) // let the start-up duck end
  {
    double l = 0.0, r = 0.0;
    OutputFrame(host, l, r);
  }
  ASSERT_EQ(host.P().OutputDuckRemaining(), 0);

  const auto expectedDuck = [](int i) {
    const int q = 110;
    if (i < q)
      return 1.0 - i / 110.0;
    if (i < 331)
      return 0.0;
    if (i < 441)
      return 1.0 - (441 - i) / 110.0;
    return 1.0;
  };

  host.P().requestOutputDuck(0.01); // starts with the next frame
  const double c = host.P().DcCoefficient();
  double x1 = 0.0, y1 = 0.0;
  // The blocker's state from the settling frames was zero input; start it from there.
  double maxError = 0.0;
  for (int i = 0; i < 500; ++i) {
    double l = 1.0, r = 1.0;
    OutputFrame(host, l, r);
    const double x = expectedDuck(i);
    const double y = x - x1 + c * y1;
    x1 = x;
    y1 = y;
    maxError = std::max(maxError, std::fabs(l - y));
    ASSERT_EQ(l, r);
    ASSERT_EQ(host.P().OutputDuckLength(), 441);
  }
  EXPECT_LT(maxError, 1e-12);
}

TEST(Corvel9Audio, LongerDuckRestartsShorterIsIgnored)
{
  Host host(44100.0, 64);
  for (int i = 0; i < 1000; ++i) {
    double l = 0.0, r = 0.0;
    OutputFrame(host, l, r);
  }
  double l = 0.0, r = 0.0;
  host.P().requestOutputDuck(0.01); // 441
  for (int i = 0; i < 200; ++i)
    OutputFrame(host, l, r);
  EXPECT_EQ(host.P().OutputDuckRemaining(), 241);
  host.P().requestOutputDuck(0.005); // 220 < 241: ignored
  OutputFrame(host, l, r);
  EXPECT_EQ(host.P().OutputDuckRemaining(), 240);
  EXPECT_EQ(host.P().OutputDuckLength(), 441);
  host.P().requestOutputDuck(0.02); // restarts the fade from the beginning
  OutputFrame(host, l, r);
  EXPECT_EQ(host.P().OutputDuckRemaining(), 881);
  EXPECT_EQ(host.P().OutputDuckLength(), 882);
  // Requests between two blocks: the longest counts, one below a sample is none.
  for (int i = 0; i < 881; ++i)
    OutputFrame(host, l, r);
  host.P().requestOutputDuck(0.01);
  host.P().requestOutputDuck(0.02);
  host.P().requestOutputDuck(0.015);
  host.P().requestOutputDuck(0.00001);
  OutputFrame(host, l, r);
  EXPECT_EQ(host.P().OutputDuckLength(), 882);
}

TEST(Corvel9Audio, DcOffsetDecaysWithAnEighteenHertzTimeConstant)
{
  Host host(48000.0, 64);
  host.SetPlain(kParamMaster, 0.0);
  host.P().OnReset();
  for (int i = 0; i < 1000; ++i) {
    double l = 0.0, r = 0.0;
    OutputFrame(host, l, r);
  }
  const int tau = static_cast<int>(std::lround(48000.0 / (2.0 * std::numbers::pi * 18.0)));
  double y = 0.0;
  for (int i = 0; i <= tau; ++i) {
    double l = 0.5, r = 0.5;
    OutputFrame(host, l, r);
    y = l;
  }
  EXPECT_NEAR(y / 0.5, std::exp(-1.0), 0.01);
}

// Upper tone alone (Whole): the balance and the stereo mode decide where it is heard.
TEST(Corvel9Audio, BalanceAndSeparateMeasured)
{
  struct Case {
    double balance;
    int stereo;
    int keyMode;
    int note;
    bool left, right;
  } cases[] = {
      {0.5, 0, 0, 60, true, true},   {0.0, 0, 0, 60, false, false}, // only the lower tone, which plays nothing
      {1.0, 0, 2, 40, false, false},                                // Split-1: the lower note is muted by the balance
      {0.0, 1, 0, 60, true, false},                                 // Separate: upper left, balance ignored
      {1.0, 1, 2, 40, false, true},                                 //           lower right
  };
  for (const Case& c : cases) {
    Host host(48000.0, 512);
    host.SetPlain(kParamBalance, c.balance);
    host.SetPlain(kParamStereo, c.stereo);
    host.SetPlain(kParamKeyMode, c.keyMode);
    host.P().OnReset(); // the balance jumps, no glide
    std::vector<double> left, right;
    host.Process(512, std::vector<HostMidi>{{0, 0x90, static_cast<std::uint8_t>(c.note), 127}});
    for (int b = 0; b < 8; ++b) {
      const auto& out = host.Process(512);
      left.insert(left.end(), out[0].begin(), out[0].begin() + 512);
      right.insert(right.end(), out[1].begin(), out[1].begin() + 512);
    }
    EXPECT_EQ(Rms(left) > 1e-3, c.left) << c.balance << "/" << c.stereo << " L " << Rms(left);
    EXPECT_EQ(Rms(right) > 1e-3, c.right) << c.balance << "/" << c.stereo << " R " << Rms(right);
    if (!c.left) {
      EXPECT_LT(Rms(left), 1e-9);
    }
    if (!c.right) {
      EXPECT_LT(Rms(right), 1e-9);
    }
  }
}

TEST(Corvel9Audio, NoteQueuedBeyondTheBlockStartsAtItsFrame)
{
  for (double oversampling : {0.0, 2.0}) {
    Host host(48000.0, 64);
    host.SetPlain(kParamOversampling, oversampling);
    host.SetPlain(kUpperToneBase + kToneEnv1Attack, 0.0);
    host.SetPlain(kUpperToneBase + kToneEnv2Attack, 0.0);
    const auto& first = host.Process(64, std::vector<HostMidi>{{64 + 10, 0x90, 69, 127}});
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(first[0][i], 0.0) << i;
    const auto& second = host.Process(64);
    int firstSound = -1;
    for (int i = 0; i < 64 && firstSound < 0; ++i)
      if (second[0][i] != 0.0)
        firstSound = i;
    EXPECT_GE(firstSound, 10) << oversampling;
    EXPECT_LE(firstSound, 12) << oversampling;
  }
}

// A change of the oversampling factor clears the decimators: what a loud 2x passage left in them
// is not played out when 2x comes back after a 1x passage that fell silent (the 1x path does not
// touch them). Empty rack and the upper tone alone: silence is what the DC blocker still lets
// out, far below 1e-12 after a second.
TEST(Corvel9Audio, AnOversamplingChangeClearsTheDecimators)
{
  const auto peak = [](const auto& out, int frames) {
    double p = 0.0;
    for (const auto& channel : out)
      for (int i = 0; i < frames; ++i)
        p = std::max(p, std::fabs(channel[static_cast<std::size_t>(i)]));
    return p;
  };
  Host host(48000.0, 64);
  for (int s = 0; s < kNumFxSlots; ++s)
    host.SetPlain(FxTypeParam(s), 0);
  host.SetPlain(kUpperToneBase + kToneEnv2Release, 0.0);
  host.SetPlain(kParamOversampling, 1.0); // 2x
  host.Process(64, std::vector<HostMidi>{{0, 0x90, 48, 127}});
  for (int b = 0; b < 20; ++b)
    host.Process(64);
  ASSERT_GT(peak(host.Process(64), 64), 1e-2);

  host.SetPlain(kParamOversampling, 0.0); // 1x
  host.Process(64, std::vector<HostMidi>{{0, 0x80, 48, 0}});
  // The voice ends and the DC blocker settles (18 Hz: within a second).
  constexpr double kSilence = 1e-12;
  double last = 1.0;
  for (int b = 0; b < 1500 && last > kSilence; ++b)
    last = peak(host.Process(64), 64);
  ASSERT_LT(last, kSilence) << "the 1x passage never fell silent";

  host.SetPlain(kParamOversampling, 1.0); // 2x again
  EXPECT_LT(peak(host.Process(64), 64), kSilence) << "the earlier 2x passage was played out of the decimators";
}

// The rack runs once per block, then the output stage: every block size gives bit for bit what one
// frame at a time gives, notes inside blocks, a controller and a slot switch included.
TEST(Corvel9Audio, BlockSizeDoesNotChangeTheOutput)
{
  constexpr int kFrames = 9600;
  constexpr int kSwitch = 4800;
  const FrameEvent events[] = {{0, 0x90, 48, 110},  {37, 0x90, 55, 90},  {700, 0x90, 62, 100},
                               {1920, 0xB0, 7, 90}, {3001, 0x80, 48, 0}, {6499, 0x80, 55, 0}};
  std::array<std::vector<double>, 2> reference;
  for (int block : {1, 64, 480}) {
    Host host(48000.0, 480);
    LoadBusyChain(host);
    const auto out = RenderInBlocks(host, kFrames, block, events, nullptr, kSwitch);
    if (block == 1) {
      reference = out;
      ASSERT_GT(Rms(out[0], kSwitch), 0.01);
      continue;
    }
    ExpectSameAsOneFrameBlocks(out, reference, block);
  }
}

TEST(Corvel9Audio, PeaksRiseAfterTheBlock)
{
  Host host(48000.0, 256);
  host.Process(256, std::vector<HostMidi>{{0, 0x90, 60, 127}});
  for (int b = 0; b < 8; ++b)
    host.Process(256);
  EXPECT_GT(host.P().PeakL(), 0.001f);
  EXPECT_EQ(host.P().PeakL(), host.P().PeakR());
  host.P().OnReset();
  EXPECT_EQ(host.P().PeakL(), 0.f);
}

#if defined(__x86_64__)
TEST(Corvel9Audio, FloatingPointModeIsRestoredAfterEachBlock)
{
  Host host(48000.0, 64);
  const unsigned original = _mm_getcsr();
  for (unsigned mode : {0x1F80u, 0x9FC0u, 0x1F80u | 0x6000u}) {
    _mm_setcsr(mode);
    host.Process(64, std::vector<HostMidi>{{0, 0x90, 60, 100}});
    const unsigned after = _mm_getcsr();
    _mm_setcsr(original);
    EXPECT_EQ(after & ~0x3Fu, mode & ~0x3Fu) << std::hex << mode; // exception flags may be raised
  }
}
#endif

} // namespace
} // namespace cv9::test
