// The arpeggiator: note orders per pattern, sample-exact timing, swing, the host grid and Hold.
#include "fx/dsp/Arpeggiator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cv9::dsp::test {
namespace {

constexpr int C4 = 60, E4 = 64, G4 = 67;

struct TimedEvent {
  long long time; // absolute sample
  bool on;
  int note;
  bool operator==(const TimedEvent&) const = default;
};

// Runs an arpeggiator for `samples` in blocks of `block` and collects absolute-time events.
struct ArpRun {
  std::unique_ptr<Arpeggiator> arp = std::make_unique<Arpeggiator>();
  std::vector<TimedEvent> events;
  long long now = 0;

  explicit ArpRun(std::initializer_list<std::pair<int, double>> params)
  {
    arp->prepare(48000);
    arp->setTempo(120);
    for (const auto& [i, v] : params)
      arp->setParam(i, v);
  }

  void render(long long samples, int block, double beats = 0.0, bool transport = false)
  {
    ArpEvent buf[Arpeggiator::kEventCapacity];
    for (long long done = 0; done < samples;) {
      const int n = static_cast<int>(std::min<long long>(block, samples - done));
      const int count = arp->renderBlock(n, buf, Arpeggiator::kEventCapacity, beats, transport);
      for (int i = 0; i < count; ++i)
        events.push_back({now + buf[i].offset, buf[i].on != 0, buf[i].note});
      now += n;
      done += n;
    }
  }

  std::vector<int> notesOn() const
  {
    std::vector<int> v;
    for (const auto& e : events) {
      if (e.on)
        v.push_back(e.note);
    }
    return v;
  }
};

double modeKnob(ArpMode m) { return static_cast<int>(m) / 5.0; }

double rangeKnob(int octaves) { return (octaves - 1) / 3.0; }

TEST(Arpeggiator, PatternTable)
{
  struct Case {
    const char* name;
    ArpMode mode;
    int range;
    std::vector<int> keys; // in the order pressed
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"Up", ArpMode::Up, 2, {C4, E4, G4}, {60, 64, 67, 72, 76, 79, 60, 64}},
      {"Down", ArpMode::Down, 2, {C4, E4, G4}, {79, 76, 72, 67, 64, 60, 79}},
      {"Up-Down", ArpMode::UpDown, 2, {C4, E4, G4}, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}},
      {"Up-Down, one key", ArpMode::UpDown, 1, {E4}, {64, 64, 64}},
      {"Random, fresh object", ArpMode::Random, 1, {C4, E4, G4}, {67, 67, 67, 64, 67, 67, 64, 67}},
      {"Played", ArpMode::Played, 1, {G4, C4, E4}, {67, 60, 64, 67}},
      {"Up after G4 C4 E4", ArpMode::Up, 1, {G4, C4, E4}, {60, 64, 67, 60}},
      {"Chord over 3 octaves", ArpMode::Chord, 3, {C4, E4, G4}, {60, 64, 67, 72, 76, 79, 84, 88, 91, 60, 64, 67}},
      {"Notes above 127 are skipped", ArpMode::Up, 2, {120, 125}, {120, 125, 120, 125}},
  };
  for (const Case& c : cases) {
    ArpRun run({{0, modeKnob(c.mode)}, {1, rangeKnob(c.range)}, {3, 0.5}});
    for (int k : c.keys)
      run.arp->noteOn(k, 0.8, 0);
    const size_t steps = c.mode == ArpMode::Chord ? c.expected.size() / c.keys.size() : c.expected.size();
    run.render(static_cast<long long>(steps) * 6000 - 10, 64);
    EXPECT_EQ(run.notesOn(), c.expected) << c.name;
  }
}

TEST(Arpeggiator, TimingIsSampleExactForAnyBlockSize)
{
  // 120 BPM, "1/16": steps of 6000 samples; gate 0.05: 300-sample notes.
  std::vector<TimedEvent> reference;
  for (int block : {1, 64, 1000}) {
    ArpRun run({{3, 0.0}});
    run.arp->noteOn(C4, 1.0, 0);
    run.arp->noteOn(G4, 1.0, 0);
    run.render(25000, block);
    if (block == 1) {
      reference = run.events;
      ASSERT_EQ(reference.size(), 10u);
      for (size_t i = 0; i < reference.size(); i += 2) {
        EXPECT_EQ(reference[i].time, static_cast<long long>(i / 2) * 6000);
        EXPECT_EQ(reference[i + 1].time, static_cast<long long>(i / 2) * 6000 + 300);
        EXPECT_FALSE(reference[i + 1].on);
      }
    } else {
      EXPECT_EQ(run.events, reference) << "block " << block;
    }
  }
}

TEST(Arpeggiator, GateHalfEndsInBlockElevenAtOffset184)
{
  auto arp = std::make_unique<Arpeggiator>();
  arp->prepare(48000);
  arp->noteOn(C4, 1.0, 0);
  ArpEvent buf[256];
  for (int block = 0; block < 12; ++block) {
    const int n = arp->renderBlock(256, buf, 256, 0.0, false);
    for (int i = 0; i < n; ++i) {
      if (!buf[i].on) {
        EXPECT_EQ(block, 11);
        EXPECT_EQ(buf[i].offset, 184);
      }
    }
  }
}

TEST(Arpeggiator, SwingAndHostGrid)
{
  {
    // Swing 0.75, transport stopped: 9000 and 3000 samples in turn.
    ArpRun run({{4, 1.0}});
    run.arp->noteOn(C4, 1.0, 0);
    run.render(24001, 64);
    std::vector<long long> starts;
    for (const auto& e : run.events) {
      if (e.on)
        starts.push_back(e.time);
    }
    EXPECT_EQ(starts, (std::vector<long long>{0, 9000, 12000, 21000, 24000}));
  }
  {
    // Transport running at beat 0.9, "1/8" (pairs of one beat, swing 0.5): the next step is due
    // at beat 1.0, 0.1 beat = 2400 samples later.
    ArpRun run({{2, 6.0 / 11.0}});
    run.arp->noteOn(C4, 1.0, 0);
    ArpEvent buf[256];
    const int n = run.arp->renderBlock(4096, buf, 256, 0.9, true);
    std::vector<int> onOffsets;
    for (int i = 0; i < n; ++i) {
      if (buf[i].on)
        onOffsets.push_back(buf[i].offset);
    }
    EXPECT_EQ(onOffsets, (std::vector<int>{0, 2400}));
  }
}

TEST(Arpeggiator, FullGateTiesNotesLegato)
{
  ArpRun run({{3, 1.0}});
  run.arp->noteOn(C4, 1.0, 0);
  run.arp->noteOn(E4, 1.0, 0);
  run.render(12001, 64);
  // The next note starts before the previous one ends, on the same sample.
  const std::vector<TimedEvent> expected = {
      {0, true, C4}, {6000, true, E4}, {6000, false, C4}, {12000, true, C4}, {12000, false, E4}};
  EXPECT_EQ(run.events, expected);
}

TEST(Arpeggiator, HoldLatchesReplacesAndDrops)
{
  ArpRun run({{5, 1.0}});
  run.arp->noteOn(C4, 1.0, 0);
  run.arp->noteOn(E4, 1.0, 0);
  run.arp->noteOff(C4);
  run.arp->noteOff(E4);
  EXPECT_EQ(run.arp->heldCount(), 2); // releasing keeps the pattern
  run.arp->noteOn(G4, 1.0, 0);
  EXPECT_EQ(run.arp->heldCount(), 1); // a new key when none is down starts a new set
  run.arp->noteOn(C4, 1.0, 0);
  run.arp->noteOff(G4);
  run.arp->setParam(5, 0.0); // Hold off drops the released key
  EXPECT_EQ(run.arp->heldCount(), 1);
  run.render(12001, 64);
  EXPECT_EQ(run.notesOn(), (std::vector<int>{C4, C4, C4}));
}

TEST(Arpeggiator, SeventeenthKeyIsNotListedButCountsAsDown)
{
  ArpRun run({{5, 1.0}});
  for (int k = 0; k < 17; ++k)
    run.arp->noteOn(40 + k, 1.0, 0);
  EXPECT_EQ(run.arp->heldCount(), 16);
  for (int k = 0; k < 16; ++k)
    run.arp->noteOff(40 + k);
  // Key 56 is still down, so a new key joins the latched set instead of replacing it.
  run.arp->noteOn(70, 1.0, 0);
  EXPECT_EQ(run.arp->heldCount(), 16);
}

TEST(Arpeggiator, EventsAreBoundedByTheCapacity)
{
  // A "1/64" chord of 16 keys with short gates at 8 kHz: far more events than a 3-event buffer holds.
  auto arp = std::make_unique<Arpeggiator>();
  arp->prepare(8000);
  arp->setParam(0, modeKnob(ArpMode::Chord));
  arp->setParam(2, 0.0);
  arp->setParam(3, 0.0);
  for (int k = 0; k < 16; ++k)
    arp->noteOn(40 + k, 1.0, 0);
  ArpEvent buf[4] = {};
  buf[3].note = 99;
  EXPECT_EQ(arp->renderBlock(8000, buf, 3, 0.0, false), 3);
  EXPECT_EQ(buf[3].note, 99); // nothing written past the capacity
  EXPECT_EQ(arp->renderBlock(64, nullptr, 3, 0.0, false), 0);
  EXPECT_EQ(arp->renderBlock(0, buf, 3, 0.0, false), 0);
}

TEST(Arpeggiator, ResetForgetsKeysAndBumpsTheCounter)
{
  ArpRun run({});
  run.arp->noteOn(C4, 1.0, 0);
  run.render(100, 64);
  const int32_t before = run.arp->resetCount();
  run.arp->reset();
  EXPECT_EQ(run.arp->resetCount(), before + 1);
  EXPECT_EQ(run.arp->heldCount(), 0);
  EXPECT_FALSE(run.arp->running());
  run.events.clear();
  run.render(20000, 64);
  EXPECT_TRUE(run.events.empty());
}

} // namespace
} // namespace cv9::dsp::test
