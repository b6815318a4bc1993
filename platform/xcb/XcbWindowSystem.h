// The window system of an editor embedded in a host's X11 window, through XCB: the window handle
// is the host window's XID. XCB reports errors per request, so nothing process-wide (such as
// Xlib's error handler) is touched inside the host. The connection opens on first use, on the
// display the environment names.
#pragma once

#include <string_view>

#include "platform/EditorPlatform.h"

struct xcb_connection_t;

namespace cv9::platform {

class XcbWindowSystem final : public IWindowSystem {
public:
  XcbWindowSystem() = default;
  ~XcbWindowSystem() override;
  XcbWindowSystem(const XcbWindowSystem&) = delete;
  XcbWindowSystem& operator=(const XcbWindowSystem&) = delete;

  // The window's geometry (an embedded window has no frame: both sizes are its size).
  bool ClientSize(void* window, int& width, int& height) override;
  bool OuterSize(void* window, int& width, int& height) override;
  // X has no scale per window: the desktop's, "Xft.dpi" / 96 from the X resources of the screen the
  // window is on (what toolkits and browsers read), else 1.
  double DpiScale(void* window) override;
  // The host sizes its own window: both are ignored.
  void ResizeOuter(void*, int, int) override {}
  void SetTrackingLimits(void*, const TrackingLimits&) override {}

private:
  xcb_connection_t* Connection();

  xcb_connection_t* mConnection = nullptr;
  bool mFailed = false;
};

// The "Xft.dpi" value of an X resource text (the root window's RESOURCE_MANAGER property, lines of
// "name:<white space>value"); 0 when it is missing or not a positive number.
double XftDpiFromResources(std::string_view resources);

} // namespace cv9::platform
