// The reverb and its Hall, Room and Plate cores, measured from rendered audio.
#include "dsp/Fft.h"
#include "fx/dsp/EffectRack.h"
#include "fx/dsp/Reverb.h"
#include "tests/fx/dsp/FxTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>

namespace cv9::dsp::test {
namespace {

double modeKnob(int mode) { return mode / 2.0; }

// Decay knob for a time in seconds: 0.3 x (100 / 3)^x.
double decayKnob(double seconds) { return std::log(seconds / 0.3) / std::log(100.0 / 3.0); }

TEST(ReverbCores, LengthsAt48kHzAndTheReferenceRate)
{
  auto r = makeEffect<Reverb>(48000);
  const HallCore& hall = r->hall();
  EXPECT_EQ(hall.allPassLength(0), 226);
  EXPECT_EQ(hall.allPassLength(1), 470);
  EXPECT_EQ(hall.allPassLength(2), 840);
  EXPECT_EQ(hall.allPassLength(3), 1507);
  EXPECT_EQ(hall.lineLength(0), 3120);
  EXPECT_EQ(hall.lineLength(7), 7920);
  const RoomCore& room = r->room();
  EXPECT_EQ(room.allPassLength(0), 34);
  EXPECT_EQ(room.allPassLength(1), 425);
  EXPECT_EQ(room.allPassLength(2), 1042);
  EXPECT_EQ(room.earlyTap(0), 240);
  EXPECT_EQ(room.earlyTap(5), 1445);
  EXPECT_EQ(room.earlyTap(6), 302);
  EXPECT_EQ(room.earlyTap(11), 1608);
  EXPECT_EQ(room.lineLength(0), 912);
  EXPECT_EQ(room.lineLength(7), 1968);

  const PlateCore& plate = r->plate();
  const int diffusers[] = {229, 173, 611, 447};
  const int tank[] = {7182, 2903, 6000, 6801, 4284, 5101};
  const int leftTaps[] = {429, 4797, 3085, 3219, 3210, 302, 1719};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(plate.diffuserLength(k), diffusers[k]);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(plate.tankLength(k), tank[k]);
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(plate.tapLength(k), leftTaps[k]);
  EXPECT_EQ(plate.modulatedBase(0), 1084.0);
  EXPECT_EQ(plate.modulatedBase(1), 1464.0);
  EXPECT_EQ(plate.modulationDepth(), 13.0);

  auto ref = makeEffect<Reverb>(PlateCore::kReferenceRate);
  const int reference[] = {4453, 1800, 3720, 4217, 2656, 3163};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(ref->plate().tankLength(k), reference[k]);
  EXPECT_EQ(ref->plate().diffuserLength(0), 142);
  EXPECT_EQ(ref->plate().tapLength(13), 121);
}

TEST(ReverbCores, DecayGainsAtTheEndsOfTheKnob)
{
  auto r = makeEffect<Reverb>(48000, {{2, 0.0}});
  EXPECT_EQ(r->hall().loopGain(), 0.3); // 10^(-1.13875) = 0.0727, held at 0.3
  EXPECT_NEAR(r->room().loopGain(), 0.256, 5e-4);
  EXPECT_EQ(r->plate().decayGain(), 0.05);
  r->setParam(2, 1.0);
  EXPECT_NEAR(r->plate().decayGain(), 0.7784, 5e-5);
}

TEST(Reverb, DecayTimePerModel)
{
  // RT60 by Schroeder integration, damping 0, at a 2 s knob: the Hall is about the knob, the Room
  // about half (its decay is stored halved) and the Plate about half (its decay gain is applied
  // twice per branch).
  ScopedFlushDenormals ftz;
  struct Case {
    int mode;
    double lo, hi; // as a fraction of the knob time
  };
  for (const Case c : {Case{Reverb::kHall, 0.7, 1.0}, Case{Reverb::kRoom, 0.35, 0.6}, Case{Reverb::kPlate, 0.4, 0.6}}) {
    auto r = makeEffect<Reverb>(48000, {{0, modeKnob(c.mode)}, {2, decayKnob(2.0)}, {3, 0.0}, {5, 1.0}, {7, 1.0}});
    r->reset();
    const Stereo out = run(*r, impulse(48000 * 5));
    const double rt = reverbTime(out.left, 48000);
    EXPECT_GT(rt, c.lo * 2.0) << "mode " << c.mode;
    EXPECT_LT(rt, c.hi * 2.0) << "mode " << c.mode;
  }
}

TEST(Reverb, PreDelayShiftsTheOnsetAndIsCapped)
{
  ScopedFlushDenormals ftz;
  auto onset = [](double preDelayKnob) {
    auto r = makeEffect<Reverb>(48000, {{1, preDelayKnob}, {7, 1.0}});
    const Stereo out = run(*r, impulse(20000));
    for (size_t i = 1; i < out.left.size(); ++i) {
      if (std::abs(out.left[i]) > 1e-12)
        return i;
    }
    return size_t{0};
  };
  EXPECT_EQ(onset(1.0) - onset(0.0), 9600u);

  auto fast = makeEffect<Reverb>(384000, {{1, 1.0}});
  EXPECT_EQ(fast->preDelaySamples(), 65532.0);
}

TEST(Reverb, MixZeroIsTheDrySignal)
{
  ScopedFlushDenormals ftz;
  const auto l = noise(10000, 21), r = noise(10000, 22);
  auto rev = makeEffect<Reverb>(48000, {{2, 1.0}, {7, 0.0}});
  const Stereo out = run(*rev, l, r);
  EXPECT_EQ(out.left, l);
  EXPECT_EQ(out.right, r);
}

TEST(Reverb, ModeSwitchFadesOver50msAndKeepsAFadingTail)
{
  ScopedFlushDenormals ftz;
  // Damping must be set once: until then the network lines pass nothing back.
  auto r = makeEffect<Reverb>(48000, {{0, modeKnob(Reverb::kHall)}, {2, 1.0}, {3, 0.0}, {7, 1.0}});
  r->reset();
  EXPECT_EQ(r->mode(), Reverb::kHall);
  double l = 1.0, rr = 1.0;
  r->process(l, rr);
  for (int i = 0; i < 24000; ++i) {
    l = rr = 0.0;
    r->process(l, rr);
  }
  // Hall to Room: the Room's gain climbs for 2400 frames (a double stepped by 1/2400 may need one more).
  r->setParam(0, modeKnob(Reverb::kRoom));
  int frames = 0;
  while (r->coreGain(Reverb::kRoom) < 1.0 && frames < 3000) {
    l = rr = 0.0;
    r->process(l, rr);
    ++frames;
  }
  EXPECT_GE(frames, 2400);
  EXPECT_LE(frames, 2401);

  // Back to Hall (reset, its gain was 0), a new impulse, then Hall to Room and back within 50 ms:
  // the Hall is not reset on the way back, and its tail is all there is to hear (the Room was
  // reset when selected and has heard only silence).
  r->setParam(0, modeKnob(Reverb::kHall));
  l = rr = 1.0;
  r->process(l, rr);
  double before = 0.0;
  for (int i = 0; i < 24000; ++i) {
    l = rr = 0.0;
    r->process(l, rr);
    if (i >= 24000 - 2400)
      before += l * l;
  }
  r->setParam(0, modeKnob(Reverb::kRoom));
  for (int i = 0; i < 1000; ++i) {
    l = rr = 0.0;
    r->process(l, rr);
  }
  r->setParam(0, modeKnob(Reverb::kHall));
  double energy = 0.0;
  for (int i = 0; i < 2400; ++i) {
    l = rr = 0.0;
    r->process(l, rr);
    energy += l * l;
  }
  EXPECT_GT(energy, 0.1 * before);
}

TEST(Reverb, SelectingTheCurrentModeAgainChangesNothing)
{
  ScopedFlushDenormals ftz;
  const auto in = noise(30000, 23);
  auto a = makeEffect<Reverb>(48000, {{7, 1.0}});
  auto b = makeEffect<Reverb>(48000, {{7, 1.0}});
  EXPECT_EQ(a->mode(), Reverb::kPlate); // the default
  Stereo outA{in, in}, outB{in, in};
  for (size_t i = 0; i < in.size(); ++i) {
    if (i == 10000)
      b->setParam(0, modeKnob(Reverb::kPlate));
    a->process(outA.left[i], outA.right[i]);
    b->process(outB.left[i], outB.right[i]);
  }
  EXPECT_EQ(outA.left, outB.left);
}

TEST(Reverb, StaysFiniteOnFullScaleNoiseAtMaximumDecay)
{
  ScopedFlushDenormals ftz;
  for (int mode : {Reverb::kHall, Reverb::kPlate, Reverb::kRoom}) {
    auto r = makeEffect<Reverb>(48000, {{0, modeKnob(mode)}, {2, 1.0}, {3, 0.0}, {4, 1.0}, {5, 1.0}, {7, 1.0}});
    const auto in = noise(1000000, 30 + mode);
    double peak = 0.0;
    for (double x : in) {
      double l = x, rr = -x;
      r->process(l, rr);
      ASSERT_TRUE(std::isfinite(l) && std::isfinite(rr)) << "mode " << mode;
      peak = std::max(peak, std::abs(l));
    }
    EXPECT_LT(peak, 100.0) << "mode " << mode;
  }
}

// The share of x's energy from `fromHz` up, in dB, over a Hann-windowed stretch of 65536 frames
// from `start`.
double upperBandDb(const std::vector<double>& x, size_t start, double rate, double fromHz)
{
  constexpr size_t kSize = 65536;
  std::vector<std::complex<double>> bins(kSize);
  for (size_t i = 0; i < kSize; ++i)
    bins[i] = (0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kSize)) * x[start + i];
  dsp::fft(bins);
  double high = 0.0, total = 0.0;
  for (size_t k = 1; k < kSize / 2; ++k) {
    const double e = std::norm(bins[k]);
    total += e;
    if (static_cast<double>(k) * rate / kSize >= fromHz)
      high += e;
  }
  return 10.0 * std::log10(high / total);
}

TEST(Reverb, PreDelayAutomatedEveryBlockLeavesTheUpperBandClean)
{
  ScopedFlushDenormals ftz;
  // Pre-delay ramped 0 -> 1 over 4 s through a rack slot (a point every 64-frame block), under a
  // 440 Hz tone that fades in over 50 ms, wet only, short decay, so that after 2 s the only
  // thing above 1.5 kHz is what moving the tap puts there. Held still, the window's own leakage
  // of the tone is near -120 dB; dipping the slot at every point left -29 dB, and a crossfade
  // with a slope at its ends about -75 dB.
  constexpr double kRate = 48000.0;
  constexpr size_t kStart = 96000, kRamp = 192000, kBlock = 64;
  std::vector<double> tone = sine(440.0, kRate, kStart + kRamp, 0.5);
  for (size_t i = 0; i < 2400; ++i)
    tone[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / 2400.0);
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(kRate);
  for (int mode : {Reverb::kHall, Reverb::kPlate, Reverb::kRoom}) {
    const double values[8] = {modeKnob(mode), 0.0, 0.0, 0.5, 1.0, 1.0, 0.5, 1.0};
    rack->setSlotType(0, kFxReverb);
    rack->setSlotParams(0, values);
    rack->resetAllEffects();
    Stereo out{tone, tone};
    for (size_t n = 0; n < tone.size(); n += kBlock) {
      if (n >= kStart)
        rack->setParam(0, 1, static_cast<double>(n - kStart) / kRamp);
      rack->processBlock(out.left.data() + n, out.right.data() + n, static_cast<int>(kBlock));
    }
    const double db = upperBandDb(out.left, kStart + 24000, kRate, 1500.0);
    std::printf("mode %d: energy above 1.5 kHz while the pre-delay moves: %.1f dB\n", mode, db);
    EXPECT_LT(db, -80.0) << "mode " << mode;
  }
}

TEST(Reverb, TailsEndInZerosWithoutSubnormals)
{
  // Without flush-to-zero (a host may call us without it): no output sample of 40 s of tail may
  // be a float subnormal, and a 2 s decay ends in exact zeros well within them (-200 dBFS after
  // about 7 s). The tails used to run on for minutes below 1e-38. A low rate keeps it cheap.
  for (int mode : {Reverb::kHall, Reverb::kPlate, Reverb::kRoom}) {
    auto r = makeEffect<Reverb>(16000, {{0, modeKnob(mode)}, {2, decayKnob(2.0)}, {3, 0.2}, {7, 0.5}});
    const Tail tail = tailAfterNoise(*r, 16000, 40.0);
    EXPECT_EQ(tail.subnormal, 0u) << "mode " << mode;
    EXPECT_LT(tail.lastSound, 20.0) << "mode " << mode;
  }
}

} // namespace
} // namespace cv9::dsp::test
