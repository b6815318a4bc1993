// Two threads on one rack: the user-interface thread switches types (making their memory), sets
// values, bypasses, resets and frees what the slots gave up while the audio thread processes
// blocks and posts types of its own, as automation does. Run under ThreadSanitizer in CI.
#include "fx/dsp/EffectRack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace cv9::dsp::test {
namespace {

TEST(EffectRackThreads, ChangesFromAnotherThreadNeverRaceProcessing)
{
  auto rack = std::make_unique<EffectRack>();
  rack->prepare(48000);
  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};

  std::thread audio([&] {
    double left[64], right[64];
    unsigned n = 0;
    while (!stop.load(std::memory_order_acquire)) {
      for (int i = 0; i < 64; ++i) {
        left[i] = std::sin(0.05 * (n + i));
        right[i] = -left[i];
      }
      n += 64;
      if (n % 1024 == 0)
        rack->postSlotType(static_cast<int>(n / 1024 % 5), static_cast<int>(n / 64 % 13));
      rack->setTempo(120.0);
      if (Arpeggiator* arp = rack->findArpeggiator()) {
        ArpEvent events[Arpeggiator::kEventCapacity];
        arp->noteOn(60, 1.0, 0);
        arp->renderBlock(64, events, Arpeggiator::kEventCapacity, 0.0, false);
      }
      rack->processBlock(left, right, 64);
      for (int i = 0; i < 64; ++i) {
        if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
          finite.store(false);
      }
    }
  });

  const double values[8] = {0.2, 0.9, 0.4, 0.6, 0.5, 1.0, 0.3, 0.7};
  for (int round = 0; round < 400; ++round) {
    const int s = round % 5;
    rack->setSlotType(s, (round * 7) % 16);
    rack->slot(s)->resetActive();
    rack->setSlotParams(s, values);
    rack->setParam(s, round % 8, (round % 11) / 10.0);
    rack->setBypass(s, round % 3 == 0);
    if (round % 50 == 0)
      rack->resetActiveEffects();
    rack->provide();
    if (round % 20 == 0)
      std::this_thread::yield();
  }
  stop.store(true, std::memory_order_release);
  audio.join();
  EXPECT_TRUE(finite.load());
}

} // namespace
} // namespace cv9::dsp::test
