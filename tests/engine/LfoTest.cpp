// LFO waves, tempo sync through the engine, random steps and the per-voice fade.
#include "engine/Lfo.h"
#include "engine/ToneEngine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cv9::dsp;

TEST(Lfo, WavesAndLimits)
{
  Lfo lfo;
  lfo.prepare(1000.0);
  lfo.setRate(100.0);
  // At a 1000 Hz rate the rate is clamped to between 0.02 and 64 Hz.
  EXPECT_DOUBLE_EQ(lfo.rate(), 64.0);
  lfo.setRate(0.001);
  EXPECT_DOUBLE_EQ(lfo.rate(), 0.02);
  lfo.setRate(250.0 / 4.0); // 0.0625 cycles per sample: exact phases
  struct Case {
    LfoWave wave;
    double values[4]; // after 1, 4, 8 and 12 ticks (phases 1/16, 1/4, 1/2, 3/4)
  } cases[] = {
      {LfoWave::Triangle, {-0.75, 0.0, 1.0, 0.0}},
      {LfoWave::SawUp, {-0.875, -0.5, 0.0, 0.5}},
      {LfoWave::SawDown, {0.875, 0.5, 0.0, -0.5}},
      {LfoWave::Square, {1.0, 1.0, -1.0, -1.0}},
  };
  for (const Case& c : cases) {
    lfo.reset();
    lfo.wave = c.wave;
    const int at[4] = {1, 4, 8, 12};
    // The tick counter carries across checkpoints, so the four checks read one run of 12 ticks. v
    // holds the last tick's value.
    int tick = 0;
    for (int k = 0; k < 4; ++k) {
      double v = 0.0;
      while (tick < at[k]) {
        v = lfo.tick();
        ++tick;
      }
      EXPECT_DOUBLE_EQ(v, c.values[k]) << static_cast<int>(c.wave) << " tick " << at[k];
    }
  }
  // Triangle starts at -1 on phase 0.
  lfo.setRate(0.02);
  lfo.wave = LfoWave::Triangle;
  lfo.reset();
  // tick advances before reading. At 0.02 Hz the phase is 2e-5, which puts the triangle at
  // -0.99992, inside the tolerance.
  EXPECT_NEAR(lfo.tick(), -1.0, 1e-4);
}

TEST(Lfo, RandomChangesOnlyOnWrap)
{
  Lfo lfo;
  lfo.prepare(1000.0);
  lfo.wave = LfoWave::Random;
  // At 1000 Hz this wraps at ticks 8, 16, … 200, which is 25 wraps.
  lfo.setRandomRate(125.0); // a new value every 8 samples
  double previous = lfo.tick();
  int changes = 0;
  // i numbers the ticks from 2 because the first tick was already taken above.
  for (int i = 2; i <= 200; ++i) {
    const double v = lfo.tick();
    ASSERT_GE(v, -1.0);
    ASSERT_LT(v, 1.0);
    if (v != previous) {
      ++changes;
      EXPECT_EQ(i % 8, 0) << "changed between wraps at tick " << i;
    }
    previous = v;
  }
  // Requiring only 22 of the 25 wraps lets a few draws repeat the previous value.
  EXPECT_GE(changes, 22);
  // The first value comes from xorshift32 seeded with 0xC0FFEE.
  Lfo fresh;
  fresh.prepare(1000.0);
  fresh.wave = LfoWave::Random;
  // Wraps every 4 samples, so four ticks make exactly one draw.
  fresh.setRandomRate(250.0);
  for (int i = 0; i < 4; ++i)
    fresh.tick();
  std::uint32_t x = 0xC0FFEEu;
  // One xorshift32 step (shifts 13, 17, 5), scaled by 2^-31 into [-1, 1).
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  EXPECT_DOUBLE_EQ(fresh.lastValue(), x * 0x1p-31 - 1.0);
}

TEST(Lfo, PrepareKeepsRateThroughOversamplingChanges)
{
  Lfo lfo;
  lfo.prepare(48000.0);
  lfo.setRate(3.0);
  // Preparing at four times the rate keeps the rate in Hz, not in cycles per sample.
  lfo.prepare(192000.0);
  EXPECT_DOUBLE_EQ(lfo.rate(), 3.0);
}

TEST(LfoFade, DelayThenLinearRise)
{
  LfoFade fade;
  fade.prepare(1000.0);
  // 100 ms at 1000 Hz holds the fade at 0 for 100 ticks. It then rises over 450 ticks: 1/450 on
  // the first, and 226/450 after 1 + 224 + 1.
  fade.setDelay(100.0);
  fade.noteOn();
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(fade.tick(), 0.0) << i;
  EXPECT_NEAR(fade.tick(), 1.0 / 450.0, 1e-12);
  for (int i = 0; i < 224; ++i)
    fade.tick();
  EXPECT_NEAR(fade.tick(), 226.0 / 450.0, 1e-9);
  for (int i = 0; i < 300; ++i)
    fade.tick();
  // 527 ticks into the rise it is past 450 and holds at exactly 1.
  EXPECT_EQ(fade.tick(), 1.0);
  fade.setDelay(0.0);
  fade.noteOn();
  EXPECT_EQ(fade.tick(), 1.0);
}

TEST(ToneEngineLfo, TempoSyncRates)
{
  auto engine = std::make_unique<ToneEngine>();
  engine->prepare(48000.0);
  engine->setLfoSync(true);
  struct Case {
    double bpm;
    int division;
    double rate;
    double randomRate;
  } cases[] = {
      {120.0, 8, 2.0, 2.0},
      {120.0, 0, 0.0625, 0.0625},
      {120.0, 21, 48.0, 48.0},
      {240.0, 21, 64.0, 96.0},
  };
  for (const Case& c : cases) {
    engine->setTempo(c.bpm);
    engine->setLfoSyncDivision(c.division);
    EXPECT_NEAR(engine->lfo().rate(), c.rate, 1e-9) << c.bpm << " " << c.division;
    EXPECT_NEAR(engine->lfo().randomRate(), c.randomRate, 1e-9);
  }
  // Tiny tempo changes and tempos of 0 are ignored.
  engine->setTempo(240.0 + 1e-7);
  engine->setTempo(0.0);
  engine->setLfoSyncDivision(8);
  // Both tempo changes were dropped, so 240 bpm with division 8 gives twice 2 Hz.
  EXPECT_NEAR(engine->lfo().rate(), 4.0, 1e-9);

  // A division change with sync on restarts at phase 0; with sync off it is only stored.
  for (int i = 0; i < 1000; ++i)
    engine->renderSample(0.0);
  engine->setLfoSyncDivision(5);
  EXPECT_EQ(engine->lfo().phase(), 0.0);
  for (int i = 0; i < 1000; ++i)
    engine->renderSample(0.0);
  engine->setLfoSync(false);
  const double phase = engine->lfo().phase();
  engine->setLfoSyncDivision(3);
  EXPECT_EQ(engine->lfo().phase(), phase);
  // With sync off the LFO runs at its unsynced rate, 5 Hz here, whatever division is stored.
  EXPECT_NEAR(engine->lfo().rate(), 5.0, 1e-9);
}

TEST(ToneEngineLfo, FirstNoteAfterSilenceRestartsSyncedLfo)
{
  auto engine = std::make_unique<ToneEngine>();
  engine->prepare(48000.0);
  engine->setLfoSync(true);
  // 777 silent samples move the phase away from 0. The first note resets it, and a second note
  // while one sounds leaves the phase alone.
  for (int i = 0; i < 777; ++i)
    engine->renderSample(0.0);
  engine->noteOn(60, 1.0);
  EXPECT_EQ(engine->lfo().phase(), 0.0);
  for (int i = 0; i < 100; ++i)
    engine->renderSample(0.0);
  const double phase = engine->lfo().phase();
  engine->noteOn(64, 1.0);
  EXPECT_EQ(engine->lfo().phase(), phase);
}
