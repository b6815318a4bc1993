// The window system of stand-in parent windows (FakeParent), for the headless host and cv9-bridge.
// It behaves as a real one does: a resize the plug-in asks for is applied later (the next tick
// delivers it, as GTK and X11 deliver a configure event), and it arrives as the window's new client
// size through the plug-in's OnParentWindowResize; a window also reports its size once after the
// editor opens in it.
#pragma once

#include <functional>
#include <vector>

#include "framework/testhost/FakeParent.h"
#include "platform/EditorPlatform.h"

namespace iplug::test {

class FakeParentWindows final : public cv9::platform::IWindowSystem {
public:
  // Handles the plug-in may pass are FakeParent*; only attached ones are known.
  void Attach(FakeParent* window);

  bool ClientSize(void* window, int& width, int& height) override;
  bool OuterSize(void* window, int& width, int& height) override;
  double DpiScale(void* window) override;
  void ResizeOuter(void* window, int outerWidth, int outerHeight) override;
  void SetTrackingLimits(void* window, const cv9::platform::TrackingLimits& limits) override;

  // The window's first size notification, delivered with the next resizes.
  void QueueSizeNotification(FakeParent* window);
  // Applies the pending resizes (clamped to the screen) and reports each window's client size.
  void Deliver(const std::function<void(FakeParent& window)>& report);
  bool HasPending() const;

  // What the plug-in asked for: outer sizes in order, and the last tracking limits.
  const std::vector<std::pair<int, int>>& Requests() const { return mRequests; }
  const cv9::platform::TrackingLimits& Limits() const { return mLimits; }
  int LimitUpdates() const { return mLimitUpdates; }

private:
  struct Pending {
    FakeParent* window;
    bool resize;
    int clientWidth;
    int clientHeight;
  };
  FakeParent* Known(void* window) const;

  std::vector<FakeParent*> mWindows;
  std::vector<Pending> mPending;
  std::vector<std::pair<int, int>> mRequests;
  cv9::platform::TrackingLimits mLimits;
  int mLimitUpdates = 0;
};

} // namespace iplug::test
