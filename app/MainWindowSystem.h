// The window system of the standalone program's main window, for the editor: the window handle
// the editor knows is the area below the menu bar that holds the web view (the client area); the
// menu bar counts as frame. Sizes are device pixels: GTK units times the window's integer scale
// factor, which is also the DPI scale. GTK has no fractional window scales.
#pragma once

#include <gtk/gtk.h>

#include "platform/EditorPlatform.h"

namespace cv9 {

class MainWindowSystem : public platform::IWindowSystem {
public:
  MainWindowSystem(GtkWindow* window, GtkWidget* client) : mWindow(window), mClient(client) {}

  bool ClientSize(void* window, int& width, int& height) override;
  bool OuterSize(void* window, int& width, int& height) override;
  double DpiScale(void* window) override;
  void ResizeOuter(void* window, int outerWidth, int outerHeight) override;
  // Geometry hints of the window: the client limits plus the frame.
  void SetTrackingLimits(void* window, const platform::TrackingLimits& limits) override;

  // GTK units of the frame around the client area (the menu bar's height).
  void FrameSize(int& width, int& height) const;

private:
  bool Known(void* window) const { return window && (window == mClient || window == mWindow); }
  int Scale() const;

  GtkWindow* mWindow;
  GtkWidget* mClient;
};

} // namespace cv9
