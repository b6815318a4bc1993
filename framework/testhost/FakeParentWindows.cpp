// Stand-in windows: sizes, scale, frame, deferred resizes and tracking limits.
#include "framework/testhost/FakeParentWindows.h"

#include <algorithm>

namespace iplug::test {

// Null pointers and windows already attached are ignored, so each window appears in the list once.
void FakeParentWindows::Attach(FakeParent* window)
{
  if (window && std::find(mWindows.begin(), mWindows.end(), window) == mWindows.end())
    mWindows.push_back(window);
}

FakeParent* FakeParentWindows::Known(void* window) const
{
  // Only a pointer found in the attached list is answered; null or any other handle yields
  // nullptr, which every caller below treats as an unknown window.
  const auto it = std::find(mWindows.begin(), mWindows.end(), static_cast<FakeParent*>(window));
  return window && it != mWindows.end() ? *it : nullptr;
}

bool FakeParentWindows::ClientSize(void* window, int& width, int& height)
{
  const FakeParent* w = Known(window);
  if (!w)
    return false;
  width = w->width;
  height = w->height;
  return true;
}

bool FakeParentWindows::OuterSize(void* window, int& width, int& height)
{
  const FakeParent* w = Known(window);
  if (!w)
    return false;
  // Outer size is client plus frame: a 400x300 client with a 16x39 frame answers 416x339.
  width = w->width + w->frameWidth;
  height = w->height + w->frameHeight;
  return true;
}

double FakeParentWindows::DpiScale(void* window)
{
  const FakeParent* w = Known(window);
  // Unknown windows and a non-positive dpi both fall back to scale 1.
  return w && w->dpi > 0.0 ? w->dpi : 1.0;
}

void FakeParentWindows::ResizeOuter(void* window, int outerWidth, int outerHeight)
{
  FakeParent* w = Known(window);
  if (!w)
    return;
  // The request is recorded at once, but the window keeps its old size until Deliver applies the
  // queued client size (outer minus frame).
  mRequests.emplace_back(outerWidth, outerHeight);
  mPending.push_back({w, true, outerWidth - w->frameWidth, outerHeight - w->frameHeight});
}

void FakeParentWindows::SetTrackingLimits(void* window, const cv9::platform::TrackingLimits& limits)
{
  if (!Known(window))
    return;
  // Only the last limits are kept; the counter shows how many times they were set.
  mLimits = limits;
  ++mLimitUpdates;
}

void FakeParentWindows::QueueSizeNotification(FakeParent* window)
{
  if (Known(window))
    mPending.push_back({window, false, 0, 0});
}

bool FakeParentWindows::HasPending() const { return !mPending.empty(); }

void FakeParentWindows::Deliver(const std::function<void(FakeParent& window)>& report)
{
  // Taken first: a report may ask for the next resize, which the next delivery applies.
  std::vector<Pending> pending;
  pending.swap(mPending);
  for (const Pending& p : pending) {
    if (!Known(p.window))
      continue;
    FakeParent& w = *p.window;
    if (p.resize) {
      // A positive maximum caps the client size, and zero or less means no cap; the result never
      // drops below 0. Example: a client width of 500 with maxClientWidth 300 becomes 300.
      w.width = std::max(0, w.maxClientWidth > 0 ? std::min(p.clientWidth, w.maxClientWidth) : p.clientWidth);
      w.height = std::max(0, w.maxClientHeight > 0 ? std::min(p.clientHeight, w.maxClientHeight) : p.clientHeight);
    }
    report(w);
  }
}

} // namespace iplug::test
