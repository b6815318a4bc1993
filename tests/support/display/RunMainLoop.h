// Runs the GTK main loop of a display test until a condition holds or the time is up (120 s by
// default: a web process starts in seconds alone, and in far more on a loaded test machine; the
// deadline only ends a test that would otherwise hang).
#pragma once

#include <glib.h>

#include <chrono>

namespace cv9::testing {

template <class Pred>
bool RunUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(120))
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline)
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(2000);
  return done();
}

} // namespace cv9::testing
