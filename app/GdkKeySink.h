// Delivers a key the page forwards to the standalone program's main window as GTK's own key event
// would reach it: its accelerators and mnemonics run (Ctrl+comma opens the Preferences), and the
// key is not handed back to the web view, which would send it again.
#pragma once

#include <gtk/gtk.h>

#include <deque>

#include "platform/EditorPlatform.h"

namespace cv9 {

class GdkKeySink : public platform::IKeySink {
public:
  explicit GdkKeySink(GtkWindow* mainWindow) : mMainWindow(mainWindow) {}
  ~GdkKeySink() override;

  // Queued for the main loop: a command it starts (a modal dialog) must not run inside the page's
  // message. False for a key without an X keysym.
  bool DeliverKey(void* hostWindow, const platform::KeyForward& key) override;

private:
  static gboolean DeliverQueued(gpointer self);

  GtkWindow* mMainWindow;
  std::deque<GdkEvent*> mQueue;
  guint mSource = 0;
};

} // namespace cv9
