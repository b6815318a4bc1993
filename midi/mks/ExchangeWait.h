// A wait for the unit's next message in a bulk-dump transfer: whether the machine is waiting, and
// since when. A transfer that hears nothing for longer than kExchangeTimeoutMs has run out.
#pragma once

#include <cstdint>

#include "midi/mks/MksExchange.h"

namespace cv9::mks {

class ExchangeWait {
public:
  // Starts the wait, or starts it again from `nowMs` (something was sent or heard).
  void Start(std::int64_t nowMs)
  {
    mWaiting = true;
    mSinceMs = nowMs;
  }
  void Stop() { mWaiting = false; }

  bool Waiting() const { return mWaiting; }
  bool RanOut(std::int64_t nowMs) const { return mWaiting && nowMs - mSinceMs > kExchangeTimeoutMs; }

private:
  bool mWaiting = false;
  std::int64_t mSinceMs = 0;
};

} // namespace cv9::mks
