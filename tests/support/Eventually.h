// Waiting in tests for what another thread or process does (a JACK server, a MIDI library's
// thread): polls until true, with a ceiling that only a starved machine nears.
#pragma once

#include <chrono>
#include <thread>

namespace cv9::testing {

// Polls `f` until it is true or 10 s pass: a failure, never a hang.
template <class F>
bool Eventually(F&& f)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!f()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

} // namespace cv9::testing
