// Hold changes, all-notes-off, polyphony and assign-mode requests from a second thread while the
// audio thread plays and renders: requests are posted, so no state is shared unsynchronised.
#include "engine/ToneEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace cv9::dsp;

TEST(EngineThreads, RequestsFromAnotherThreadWhileRendering)
{
  auto engine = std::make_unique<ToneEngine>();
  engine->prepare(48000.0);
  std::atomic<bool> done{false};
  std::thread ui([&] {
    for (int i = 0; i < 4000 && !done.load(); ++i) {
      engine->setHoldMode(i % 3);
      if (i % 7 == 0)
        engine->allNotesOff();
      if (i % 11 == 0)
        engine->setPolyphony(4 + i % 29);
      if (i % 13 == 0)
        engine->setAssignMode(i % 5);
      std::this_thread::yield();
    }
  });
  double sum = 0.0;
  for (int block = 0; block < 3000; ++block) {
    engine->noteOn(40 + block % 40, 0.8);
    if (block % 3 == 0)
      engine->noteOff(40 + (block + 17) % 40);
    if (block % 5 == 0)
      engine->setSustainPedal(block % 10 == 0);
    for (int i = 0; i < 16; ++i)
      sum += engine->renderSample(0.0);
  }
  done.store(true);
  ui.join();
  // After the last request is carried out, releasing every key leaves nothing held (Hold "On" aside).
  engine->setHoldMode(static_cast<std::int32_t>(HoldMode::Off));
  engine->allNotesOff();
  engine->renderSample(0.0);
  for (int i = 0; i < ToneEngine::kNumVoices; ++i) {
    EXPECT_FALSE(engine->voiceKeyHeld(i)) << i;
    EXPECT_FALSE(engine->voiceSustained(i)) << i;
  }
  EXPECT_EQ(engine->monoStackCount(), 0);
  EXPECT_TRUE(std::isfinite(sum));
}

#if defined(CV9_ENGINE_THREAD_CHECKS) && !defined(__SANITIZE_THREAD__)
// Debug and sanitizer builds (ThreadSanitizer aside, which reports the race itself): a setter called
// while another thread renders stops the program and says why.
TEST(EngineThreadsDeathTest, ChangingVoicesWhileAnotherThreadRendersStops)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto engine = std::make_unique<ToneEngine>();
        engine->prepare(48000.0);
        engine->noteOn(60, 1.0);
        std::atomic<bool> rendering{false};
        std::atomic<bool> stop{false};
        std::thread audio([&] {
          double out[64];
          while (!stop.load()) {
            engine->renderBlock(nullptr, out, 64);
            rendering.store(true);
          }
        });
        while (!rendering.load())
          std::this_thread::yield();
        for (int i = 0; i < 1000000; ++i)
          engine->setVcfCutoff(1000.0 + i % 100);
        stop.store(true);
        audio.join();
      },
      "another thread while the engine renders");
}
#endif
