// Synthesised key events on the main window.
#include "app/GdkKeySink.h"

namespace cv9 {

GdkKeySink::~GdkKeySink()
{
  if (mSource)
    g_source_remove(mSource);
  for (GdkEvent* event : mQueue)
    gdk_event_free(event);
}

bool GdkKeySink::DeliverKey(void*, const platform::KeyForward& key)
{
  const guint keyval = platform::VirtualKeyToKeysym(key.vk, key.extended);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(mMainWindow));
  if (keyval == 0 || !window)
    return false;
  GdkEvent* event = gdk_event_new(key.keyUp ? GDK_KEY_RELEASE : GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = platform::KeyModifierMask(key);
  event->key.keyval = keyval;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(window));
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &n) && n > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  if (GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr)
    gdk_event_set_device(event, keyboard);
  mQueue.push_back(event);
  if (!mSource)
    mSource = g_idle_add(&DeliverQueued, this);
  return true;
}

gboolean GdkKeySink::DeliverQueued(gpointer self)
{
  // One key per turn of the main loop, and nothing of the sink touched once the key ran: its
  // command may run a nested loop in which the window (and this sink) goes away.
  auto* sink = static_cast<GdkKeySink*>(self);
  GdkEvent* event = sink->mQueue.front();
  sink->mQueue.pop_front();
  sink->mSource = sink->mQueue.empty() ? 0 : g_idle_add(&DeliverQueued, sink);
  GtkWindow* window = GTK_WINDOW(g_object_ref(sink->mMainWindow));
  // A key press runs the window's accelerators and mnemonics; releases have nothing to run.
  if (event->type == GDK_KEY_PRESS)
    gtk_window_activate_key(window, &event->key);
  gdk_event_free(event);
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

} // namespace cv9
