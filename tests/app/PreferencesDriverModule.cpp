// A GTK module that a test loads into the unchanged standalone program (GTK_MODULES=<this file>)
// to work its dialogs as a user does. The test writes one command at a time to the file
// CV9_PREFS_DRIVER_COMMANDS as "<number> <command>" (a new number for each); the module carries it
// out on the program's main loop and appends what it saw to CV9_PREFS_DRIVER_REPORT, each line
// starting with the command's number, the last one "<number> done". Commands:
//   messages  reports every message box shown ("message <text>") and closes it
//   apply     opens File > Preferences... unless it is open, presses Apply, then reports the
//             dialog: "input <0|1> <name>" per MIDI input and "combo <group>/<label>=<shown text>"
//   open      opens File > Preferences... and reports the dialog as apply does
//   tick NAME opens File > Preferences... unless it is open and ticks the MIDI input NAME
//   ok        presses OK and waits for the dialog to close
//   cancel    presses Cancel and waits for the dialog to close
// WebKit's processes must not load it: the program's copy takes GTK_MODULES out of the
// environment they inherit.
#include <gtk/gtk.h>

#include <errno.h> // program_invocation_short_name

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Driver {
  std::string commands;
  std::string report;
  long done = 0;    // the number of the last command carried out
  long running = 0; // the number of the command under way (0: none)
  std::string what; // its command
  std::string arg;  // the rest of its line
  int stage = 0;    // how far the command got
};

Driver gDriver;

void Report(const std::string& line)
{
  if (FILE* f = std::fopen(gDriver.report.c_str(), "a")) {
    std::fprintf(f, "%ld %s\n", gDriver.running, line.c_str());
    std::fclose(f);
  }
}

void Finish()
{
  Report("done");
  gDriver.done = gDriver.running;
  gDriver.running = 0;
  gDriver.stage = 0;
}

std::vector<GtkWindow*> VisibleToplevels()
{
  std::vector<GtkWindow*> windows;
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w; w = w->next)
    if (gtk_widget_get_visible(GTK_WIDGET(w->data)))
      windows.push_back(GTK_WINDOW(w->data));
  g_list_free(all);
  return windows;
}

GtkDialog* Preferences()
{
  for (GtkWindow* w : VisibleToplevels()) {
    const char* title = gtk_window_get_title(w);
    if (GTK_IS_DIALOG(w) && !GTK_IS_MESSAGE_DIALOG(w) && title && std::strcmp(title, "Preferences") == 0)
      return GTK_DIALOG(w);
  }
  return nullptr;
}

void Collect(GtkWidget* widget, gpointer list)
{
  static_cast<std::vector<GtkWidget*>*>(list)->push_back(widget);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), &Collect, list);
}

std::vector<GtkWidget*> Descendants(GtkWidget* top)
{
  std::vector<GtkWidget*> all;
  gtk_container_forall(GTK_CONTAINER(top), &Collect, &all);
  return all;
}

GtkMenuItem* PreferencesItem()
{
  for (GtkWindow* w : VisibleToplevels())
    for (GtkWidget* widget : Descendants(GTK_WIDGET(w))) {
      if (!GTK_IS_MENU_ITEM(widget))
        continue;
      GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget));
      if (!menu)
        continue;
      for (GtkWidget* item : Descendants(menu)) {
        const char* label = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item)) : nullptr;
        if (label && std::strcmp(label, "_Preferences...") == 0)
          return GTK_MENU_ITEM(item);
      }
    }
  return nullptr;
}

// The dialog runs its own loop inside the item's handler: started from an idle call of its own,
// so that this module's timer goes on inside that loop.
gboolean ActivateLater(gpointer item)
{
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  return G_SOURCE_REMOVE;
}

void ReportDialog(GtkDialog* dialog)
{
  const std::vector<GtkWidget*> all = Descendants(GTK_WIDGET(dialog));
  for (GtkWidget* w : all)
    if (GTK_IS_CHECK_BUTTON(w))
      Report(std::string("input ") + (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) ? "1 " : "0 ") +
             gtk_button_get_label(GTK_BUTTON(w)));
  // Each combo box stands right of its label in the same grid row.
  for (GtkWidget* w : all) {
    if (!GTK_IS_COMBO_BOX_TEXT(w) || !GTK_IS_GRID(gtk_widget_get_parent(w)))
      continue;
    GtkGrid* grid = GTK_GRID(gtk_widget_get_parent(w));
    gint left = 0, top = 0;
    gtk_container_child_get(GTK_CONTAINER(grid), w, "left-attach", &left, "top-attach", &top, nullptr);
    GtkWidget* label = gtk_grid_get_child_at(grid, left - 1, top);
    GtkWidget* frame = gtk_widget_get_ancestor(w, GTK_TYPE_FRAME);
    const char* group = frame ? gtk_frame_get_label(GTK_FRAME(frame)) : nullptr;
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(w));
    Report(std::string("combo ") + (group ? group : "?") + "/" +
           (label && GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : "?") + "=" + (text ? text : ""));
    g_free(text);
  }
}

void ReadCommand()
{
  std::ifstream in(gDriver.commands);
  long number = 0;
  std::string what;
  if (!(in >> number >> what) || number <= gDriver.done)
    return;
  std::string arg;
  std::getline(in >> std::ws, arg);
  gDriver.running = number;
  gDriver.what = what;
  gDriver.arg = arg;
}

// Opens the dialog unless it is open: true once it is (stage 1 while it opens).
bool OpenPreferences(Driver& d)
{
  if (Preferences())
    return true;
  if (d.stage == 0)
    if (GtkMenuItem* item = PreferencesItem()) {
      g_idle_add(&ActivateLater, item);
      d.stage = 1;
    }
  return false;
}

bool TickInput(GtkDialog* dialog, const std::string& name)
{
  for (GtkWidget* w : Descendants(GTK_WIDGET(dialog)))
    if (GTK_IS_CHECK_BUTTON(w) && name == gtk_button_get_label(GTK_BUTTON(w))) {
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
      return true;
    }
  return false;
}

gboolean Tick(gpointer)
{
  Driver& d = gDriver;
  if (!d.running)
    ReadCommand();
  if (!d.running)
    return G_SOURCE_CONTINUE;
  if (d.what == "messages") {
    for (GtkWindow* w : VisibleToplevels())
      if (GTK_IS_MESSAGE_DIALOG(w)) {
        gchar* text = nullptr;
        g_object_get(w, "text", &text, nullptr);
        Report(std::string("message ") + (text ? text : ""));
        g_free(text);
        gtk_widget_destroy(GTK_WIDGET(w));
      }
    Finish();
  } else if (d.what == "apply") {
    GtkDialog* dialog = Preferences();
    if (d.stage == 0 && !dialog) {
      if (GtkMenuItem* item = PreferencesItem()) {
        g_idle_add(&ActivateLater, item);
        d.stage = 1;
      }
    } else if (d.stage <= 1 && dialog) {
      gtk_dialog_response(dialog, GTK_RESPONSE_APPLY);
      d.stage = 2;
    } else if (d.stage == 2 && dialog) {
      // This tick runs in the dialog's next loop, after Apply did its work.
      ReportDialog(dialog);
      Finish();
    }
  } else if (d.what == "open") {
    // The dialog shows once the program has filled it.
    if (OpenPreferences(d)) {
      ReportDialog(Preferences());
      Finish();
    }
  } else if (d.what == "tick") {
    if (OpenPreferences(d)) {
      if (!TickInput(Preferences(), d.arg))
        Report("no input " + d.arg);
      Finish();
    }
  } else if (d.what == "ok" || d.what == "cancel") {
    GtkDialog* dialog = Preferences();
    if (d.stage == 0 && dialog) {
      gtk_dialog_response(dialog, d.what == "ok" ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
      d.stage = 1;
    } else if (!dialog) {
      Finish();
    }
  } else {
    Report("unknown command " + d.what);
    Finish();
  }
  return G_SOURCE_CONTINUE;
}

} // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***)
{
  const char* commands = std::getenv("CV9_PREFS_DRIVER_COMMANDS");
  const char* report = std::getenv("CV9_PREFS_DRIVER_REPORT");
  static bool started = false;
  if (started || !commands || !report || std::strncmp(program_invocation_short_name, "Corvel9", 7) != 0)
    return;
  started = true;
  g_unsetenv("GTK_MODULES");
  gDriver.commands = commands;
  gDriver.report = report;
  g_timeout_add(50, &Tick, nullptr);
}
