// Test helpers for the GTK facilities: GTK started once, and acting on a dialog once it shows (the
// test answers a modal dialog from inside its own main loop, as a user would).
#pragma once

#include <functional>

#include <gtk/gtk.h>

namespace cv9::platform::test {

// gtk_init once; false without a display.
bool StartGtk();

// Every 20 ms until it returns true (or 10 s pass): act on the first visible top-level window of
// the type. The act may schedule the next one.
void WhenShown(GType type, std::function<bool(GtkWidget* window)> act);

// Runs the main loop until done() or timeoutMs pass.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace cv9::platform::test
