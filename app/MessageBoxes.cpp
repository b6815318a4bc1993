// Non-blocking GTK message boxes.
#include "app/MessageBoxes.h"

#include "framework/base/EntryGuard.h"

namespace cv9 {
namespace {

GtkWidget* MakeBox(GtkWindow* parent, const std::string& title, const std::string& text, GtkMessageType type,
                   GtkButtonsType buttons)
{
  // The text is passed through "%s", so a '%' in a message is shown as written and not read as a
  // format directive.
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  return box;
}

} // namespace

GtkWidget* ShowMessageBox(GtkWindow* parent, const std::string& title, const std::string& text, GtkMessageType type)
{
  GtkWidget* box = MakeBox(parent, title, text, type, GTK_BUTTONS_OK);
  // Every response, including closing the box, destroys it. The caller never has to free the
  // returned widget.
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(box);
  return box;
}

GtkWidget* AskYesNo(GtkWindow* parent, const std::string& title, const std::string& text, std::function<void()> onYes)
{
  GtkWidget* box = MakeBox(parent, title, text, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO);
  // The action lives on the heap and belongs to the signal connection. The destroy-notify below
  // deletes it when the box's destruction drops the handler.
  auto* action = new std::function<void()>(std::move(onYes));
  g_signal_connect_data(
      box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        // Taken first: destroying the box frees the stored action.
        std::function<void()> yes = std::move(*static_cast<std::function<void()>*>(data));
        gtk_widget_destroy(GTK_WIDGET(dialog));
        // Only Yes runs the action; No and closing the box do nothing. The guard keeps an
        // exception from unwinding through GTK's C frames.
        if (response == GTK_RESPONSE_YES && yes)
          iplug::RunGuarded("Standalone", "message box answer", yes);
      }),
      action, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
      static_cast<GConnectFlags>(0));
  gtk_widget_show(box);
  return box;
}

} // namespace cv9
