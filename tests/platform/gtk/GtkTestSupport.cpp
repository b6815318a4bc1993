// GTK test helpers.
#include "tests/platform/gtk/GtkTestSupport.h"

#include <chrono>

namespace cv9::platform::test {

namespace {

// One waiting action: the window type it looks for, the callback and how many polls it has made so
// far.
struct Pending {
  GType type;
  std::function<bool(GtkWidget*)> act;
  int tries = 0;
};

gboolean Poll(gpointer data)
{
  auto* p = static_cast<Pending*>(data);
  GList* windows = gtk_window_list_toplevels();
  bool done = false;
  // Stops at the first visible window of the type, subtypes included, whose action returns true.
  for (GList* w = windows; w && !done; w = w->next) {
    auto* widget = static_cast<GtkWidget*>(w->data);
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, p->type) && gtk_widget_get_visible(widget))
      done = p->act(widget);
  }
  g_list_free(windows);
  // 500 polls at 20 ms each give up after about ten seconds; Poll owns p and frees it either way.
  if (done || ++p->tries > 500) {
    delete p;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

} // namespace

bool StartGtk()
{
  // Initialised once, so later calls return the first result without initialising GTK again.
  static const bool started = gtk_init_check(nullptr, nullptr) != FALSE;
  return started;
}

void WhenShown(GType type, std::function<bool(GtkWidget*)> act)
{
  g_timeout_add(20, Poll, new Pending{type, std::move(act)});
}

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    // Runs pending events without blocking, then sleeps a millisecond so that the loop does not
    // spin.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

} // namespace cv9::platform::test
