// Message boxes of the standalone program. None of them blocks: each is shown and left to the
// main loop, so that no start-up and no unattended run can hang on one.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace cv9 {

// Returns the box (destroyed by itself when answered), for tests that answer it.
GtkWidget* ShowMessageBox(GtkWindow* parent, const std::string& title, const std::string& text, GtkMessageType type);
// Yes and No; `onYes` runs when Yes is chosen.
GtkWidget* AskYesNo(GtkWindow* parent, const std::string& title, const std::string& text, std::function<void()> onYes);

} // namespace cv9
