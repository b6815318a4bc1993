// The clipboard on GtkClipboard.
#include "platform/gtk/GtkEditorPlatform.h"

#include <gtk/gtk.h>

namespace cv9::platform {

bool GtkClipboardText::WriteText(const std::string& text)
{
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard)
    return false;
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  // Passing no targets lets a clipboard manager store every target of the text, which keeps it
  // after the program ends.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return true;
}

std::string GtkClipboardText::ReadText()
{
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard)
    return {};
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  // A null answer, when no text is on offer, becomes the empty string; g_free accepts null.
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

} // namespace cv9::platform
