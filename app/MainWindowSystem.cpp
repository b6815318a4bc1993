// Sizes of the main window in device pixels.
#include "app/MainWindowSystem.h"

#include <algorithm>

namespace cv9 {

// GTK's scale factor clamped to at least 1, so the divisions in ResizeOuter and SetTrackingLimits
// never divide by zero and device sizes never collapse to 0.
int MainWindowSystem::Scale() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(mWindow))); }

void MainWindowSystem::FrameSize(int& width, int& height) const
{
  int outerW = 0, outerH = 0;
  gtk_window_get_size(mWindow, &outerW, &outerH);
  GtkAllocation client;
  gtk_widget_get_allocation(mClient, &client);
  // A client allocation of 1×1 or less means layout has not happened yet. After layout the frame
  // is the outer size minus the client's allocation: an 800×640 window with an 800×600 client
  // gives a 0×40 frame.
  if (gtk_widget_get_realized(mClient) && client.width > 1 && client.height > 1) {
    width = std::max(0, outerW - client.width);
    height = std::max(0, outerH - client.height);
    return;
  }
  // Before the first allocation: the widgets above the client area, at their natural height.
  width = 0;
  // Width stays 0. Height is the sum of the natural heights of the client's visible siblings in
  // its parent box, so the menu bar is counted before it has been allocated.
  height = 0;
  GtkWidget* box = gtk_widget_get_parent(mClient);
  if (!GTK_IS_CONTAINER(box))
    return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* c = children; c; c = c->next) {
    if (c->data == mClient || !gtk_widget_get_visible(GTK_WIDGET(c->data)))
      continue;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(GTK_WIDGET(c->data), &minimum, &natural);
    height += natural;
  }
  // The list from gtk_container_get_children belongs to the caller. Only the list is freed, not
  // the widgets.
  g_list_free(children);
}

bool MainWindowSystem::ClientSize(void* window, int& width, int& height)
{
  if (!Known(window))
    return false;
  int frameW = 0, frameH = 0, outerW = 0, outerH = 0;
  FrameSize(frameW, frameH);
  gtk_window_get_size(mWindow, &outerW, &outerH);
  // The frame is in GTK units, so it is subtracted before scaling: outer 800×640, frame 0×40 and
  // scale 2 give 1600×1200.
  width = (outerW - frameW) * Scale();
  height = (outerH - frameH) * Scale();
  return true;
}

bool MainWindowSystem::OuterSize(void* window, int& width, int& height)
{
  if (!Known(window))
    return false;
  gtk_window_get_size(mWindow, &width, &height);
  width *= Scale();
  height *= Scale();
  return true;
}

double MainWindowSystem::DpiScale(void* window) { return Known(window) ? Scale() : 1.0; }

void MainWindowSystem::ResizeOuter(void* window, int outerWidth, int outerHeight)
{
  if (!Known(window) || outerWidth <= 0 || outerHeight <= 0)
    return;
  const int s = Scale();
  // Device pixels are rounded up to GTK units so the window is never smaller than asked: 1601
  // pixels at scale 2 give 801 units.
  gtk_window_resize(mWindow, (outerWidth + s - 1) / s, (outerHeight + s - 1) / s);
}

void MainWindowSystem::SetTrackingLimits(void* window, const platform::TrackingLimits& limits)
{
  if (!Known(window))
    return;
  const int s = Scale();
  int frameW = 0, frameH = 0;
  FrameSize(frameW, frameH);
  GdkGeometry hints{};
  int mask = 0;
  if (limits.minWidth > 0 || limits.minHeight > 0) {
    // Minimums round up and add the frame, so the hints cover the whole window including the menu
    // bar. When only one minimum is positive, the other is just the frame.
    hints.min_width = (std::max(0, limits.minWidth) + s - 1) / s + frameW;
    hints.min_height = (std::max(0, limits.minHeight) + s - 1) / s + frameH;
    mask |= GDK_HINT_MIN_SIZE;
  }
  // Maximums are set only when both are positive, and they round down so the client never exceeds
  // the limit.
  if (limits.maxWidth > 0 && limits.maxHeight > 0) {
    // X limits a window to 32767 units; larger maximums mean "no maximum".
    hints.max_width = std::min(limits.maxWidth / s + frameW, 32767);
    hints.max_height = std::min(limits.maxHeight / s + frameH, 32767);
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(mWindow, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

} // namespace cv9
