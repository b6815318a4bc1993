// Envelope stages, timing, key follow, velocity curves and the filter copies' extras.
#include "engine/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace cv9::dsp;

namespace {

constexpr double kRate = 48000.0;

Envelope makeEnvelope(double attack, double decay, double sustain, double release)
{
  Envelope e;
  e.prepare(kRate);
  e.setAttack(attack);
  e.setDecay(decay);
  e.setSustain(sustain);
  e.setRelease(release);
  e.setDynamicsOn(false);
  return e;
}

// Samples until pred holds (or limit).
template <typename Pred>
int ticksUntil(Envelope& e, Pred pred, int limit = 10000000)
{
  for (int n = 1; n <= limit; ++n) {
    e.tick();
    if (pred(e))
      return n;
  }
  return -1;
}

double ms(int samples) { return samples * 1000.0 / kRate; }

} // namespace

TEST(Envelope, StageTimings)
{
  // Attack from 0 reaches 1 at ln(13/3)/ln 3 = 1.3347 T; decay and release cover 8/9 in T.
  for (double t : {10.0, 100.0, 1000.0}) {
    Envelope e = makeEnvelope(t, t, 0.0, t);
    e.noteOn(false);
    const int attack = ticksUntil(e, [](const Envelope& x) { return !x.isAttack(); });
    EXPECT_NEAR(ms(attack) / t, 1.3347, 0.005 + 0.05 / t) << t;
    const int decay = ticksUntil(e, [](const Envelope& x) { return x.level() <= 1.0 / 9.0; });
    EXPECT_NEAR(ms(decay) / t, 1.0, 0.005 + 0.05 / t) << t;

    Envelope r = makeEnvelope(2.0, 0.1, 1.0, t);
    r.noteOn(false);
    ticksUntil(r, [](const Envelope& x) { return x.stage() == EnvelopeStage::Sustain; });
    r.noteOff();
    const int release = ticksUntil(r, [](const Envelope& x) { return x.level() <= 1.0 / 9.0; });
    EXPECT_NEAR(ms(release) / t, 1.0, 0.005 + 0.05 / t) << t;
  }
}

TEST(Envelope, FloorsAndKeyFollow)
{
  // Attack floor 2 ms, decay and release floors 0.1 ms.
  Envelope e = makeEnvelope(0.5, 0.01, 0.0, 0.01);
  EXPECT_EQ(e.attackMs(), 2.0);
  EXPECT_EQ(e.decayMs(), 0.1);
  EXPECT_EQ(e.releaseMs(), 0.1);

  // Key follow 1.25 four octaves above 60 divides the times by 32; the attack stays at least 2 ms.
  Envelope k = makeEnvelope(320.0, 320.0, 0.0, 320.0);
  k.setKeyFollow(2.0);
  EXPECT_EQ(k.keyFollow(), 1.25);
  k.note = 108;
  k.noteOn(false);
  const int attack = ticksUntil(k, [](const Envelope& x) { return !x.isAttack(); });
  EXPECT_NEAR(ms(attack), 1.3347 * 10.0, 0.1);
  const int decay = ticksUntil(k, [](const Envelope& x) { return x.level() <= 1.0 / 9.0; });
  EXPECT_NEAR(ms(decay), 10.0, 0.1);

  Envelope floor = makeEnvelope(10.0, 100.0, 0.0, 100.0);
  floor.setKeyFollow(1.25);
  floor.note = 108;
  floor.noteOn(false);
  const int floored = ticksUntil(floor, [](const Envelope& x) { return !x.isAttack(); });
  EXPECT_NEAR(ms(floored), 1.3347 * 2.0, 0.05);
}

TEST(Envelope, DampBeforeRetrigger)
{
  Envelope e = makeEnvelope(2.0, 1000.0, 0.5, 100.0);
  e.setResetMode(true);
  e.noteOn(false);
  ticksUntil(e, [](const Envelope& x) { return x.isDecay() && x.level() <= 0.5 + 1e-3; });
  e.noteOn(false);
  EXPECT_EQ(e.stage(), EnvelopeStage::Damp);
  const int damp = ticksUntil(e, [](const Envelope& x) { return x.stage() != EnvelopeStage::Damp; });
  EXPECT_NEAR(ms(damp), 0.15 * std::log(25.0), 0.03);
  EXPECT_LE(e.level(), 0.02);
  EXPECT_TRUE(e.isAttack());

  // A note-off during Damp releases from the damped level.
  Envelope d = makeEnvelope(2.0, 1000.0, 0.5, 100.0);
  d.noteOn(false);
  ticksUntil(d, [](const Envelope& x) { return x.isDecay() && x.level() <= 0.6; });
  d.noteOn(false);
  d.tick();
  const double damped = d.level();
  d.noteOff();
  EXPECT_TRUE(d.isRelease());
  EXPECT_EQ(d.releaseStartLevel(), damped);

  // With reset mode off a legato note keeps the contour and takes the new peak only.
  Envelope l = makeEnvelope(2.0, 1000.0, 0.5, 100.0);
  l.setResetMode(false);
  l.noteOn(false);
  ticksUntil(l, [](const Envelope& x) { return x.isDecay(); });
  const double level = l.level();
  l.noteOn(true);
  EXPECT_TRUE(l.isDecay());
  EXPECT_EQ(l.level(), level);
}

TEST(Envelope, EndsOfDecayAndRelease)
{
  Envelope e = makeEnvelope(2.0, 5.0, 0.3, 5.0);
  EXPECT_EQ(e.tick(), 0.0); // idle
  e.noteOff();              // nothing while idle
  EXPECT_EQ(e.stage(), EnvelopeStage::Idle);
  e.noteOn(false);
  ticksUntil(e, [](const Envelope& x) { return x.stage() == EnvelopeStage::Sustain; });
  EXPECT_EQ(e.level(), 0.3);
  e.setSustain(0.6); // sustain follows at once
  e.tick();
  EXPECT_EQ(e.level(), 0.6);
  e.noteOff();
  ticksUntil(e, [](const Envelope& x) { return x.stage() == EnvelopeStage::Idle; });
  EXPECT_EQ(e.level(), 0.0);

  // Sustain 1 with the reshaped decay: no division by zero, the decay ends at once.
  Envelope s = makeEnvelope(2.0, 100.0, 1.0, 100.0);
  s.shapedDecay = 1;
  s.overshoot = 1;
  s.noteOn(false);
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(std::isfinite(s.tick()));
  EXPECT_EQ(s.stage(), EnvelopeStage::Sustain);
}

TEST(Envelope, VelocityScalesPeakAndTimes)
{
  struct Case {
    bool curveB;
    double velocity;
    double peak;
  } cases[] = {
      {false, 0.0, 0.0},      {false, 0.0315, 0.0005}, {false, 0.315, 0.413},
      {false, 0.66, 1.3783},  {false, 1.0, 2.264},     {true, 0.063, 0.02275},
      {true, 0.5039, 0.8838}, {true, 0.81, 1.5537},    {true, 1.0, 1.7901},
  };
  for (const Case& c : cases) {
    Envelope e = makeEnvelope(10.0, 10.0, 0.5, 10.0);
    e.setDynamicsOn(true);
    e.setDynamicsLevel(1.0);
    e.levelCurveB = c.curveB ? 1 : 0;
    e.velocity = c.velocity;
    e.noteOn(false);
    EXPECT_NEAR(e.peak(), c.peak, 1e-3) << (c.curveB ? "B " : "A ") << c.velocity;
  }
  // Sensitivity 0: peak 1 and unscaled times for any velocity.
  for (double v : {0.0, 0.3, 1.0}) {
    Envelope e = makeEnvelope(100.0, 100.0, 0.0, 100.0);
    e.setDynamicsOn(true);
    e.setDynamicsTime(1.0);
    e.setDynamicsSens(0.0);
    e.velocity = v;
    e.noteOn(false);
    EXPECT_EQ(e.peak(), 1.0);
    const int attack = ticksUntil(e, [](const Envelope& x) { return !x.isAttack(); });
    EXPECT_NEAR(ms(attack), 133.47, 0.1);
  }
  // Velocity above 0.52 shortens the attack: 2^((v - 0.52) * -11.927 T).
  Envelope fast = makeEnvelope(100.0, 100.0, 0.0, 100.0);
  fast.setDynamicsOn(true);
  fast.setDynamicsTime(0.5);
  fast.velocity = 0.77;
  fast.noteOn(false);
  const int attack = ticksUntil(fast, [](const Envelope& x) { return !x.isAttack(); });
  EXPECT_NEAR(ms(attack), 133.47 * std::exp2(0.25 * -11.927 * 0.5), 0.2);
}

TEST(Envelope, FilterCopyOvershoot)
{
  // The shortest attack gives the largest overshoot, 1.1 (1 - 1/3) = 0.733; the output nears 3 at
  // the highest peak.
  Envelope e = makeEnvelope(2.0, 1000.0, 1.0, 100.0);
  e.overshoot = 1;
  e.shapedDecay = 1;
  e.setDynamicsOn(true);
  e.setDynamicsLevel(1.0);
  e.velocity = 1.0;
  e.noteOn(false);
  EXPECT_NEAR(e.overshootAmount(), 1.1 * (1.0 - 1.0 / 3.0), 1e-12);
  double highest = 0.0;
  for (int i = 0; i < 2000; ++i)
    highest = std::max(highest, e.tick());
  EXPECT_NEAR(highest, 2.264 + 0.733, 0.01);
}

TEST(Envelope, SkippedTicksLeaveTheSameState)
{
  // A filter copy (overshoot, reshaped decay) on a random script of notes and settings: one copy
  // skips its output on random samples, and every output both compute is the same.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Envelope ticked = makeEnvelope(5.0, 300.0, 0.3, 200.0), skipped = ticked;
  for (Envelope* e : {&ticked, &skipped}) {
    e->overshoot = 1;
    e->shapedDecay = 1;
    e->setDynamicsOn(true);
  }
  for (int block = 0; block < 600; ++block) {
    const double r = unit(rng);
    const double value = unit(rng);
    for (Envelope* e : {&ticked, &skipped}) {
      if (r < 0.3) {
        e->velocity = value;
        e->noteOn(value < 0.5);
      } else if (r < 0.5) {
        e->noteOff();
      } else if (r < 0.6) {
        e->setSustain(value);
      } else if (r < 0.7) {
        e->setResetMode(value < 0.5);
      } else if (r < 0.8) {
        e->setDecay(1.0 + 400.0 * value);
      }
    }
    const int samples = 1 + static_cast<int>(rng() % 800);
    for (int i = 0; i < samples; ++i) {
      const double expected = ticked.tick();
      if (rng() % 4 == 0)
        ASSERT_EQ(skipped.tick(), expected) << "block " << block << " sample " << i;
      else
        skipped.skipTick();
    }
    ASSERT_EQ(skipped.stage(), ticked.stage()) << block;
    ASSERT_EQ(skipped.level(), ticked.level()) << block;
  }
}
