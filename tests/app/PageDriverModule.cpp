// A GTK module that a test loads into the unchanged standalone program or the VST3 editor process
// (GTK_MODULES=<this file>): it waits for the program's page, then acts as the page does, posting
// the page's own messages from inside it: a clipboard write and read, the MIDI-map "load" (whose
// file dialog it answers with CV9_PAGE_DRIVER_MAP), and a link. It writes what it saw, one line
// per step, to the file CV9_PAGE_DRIVER_REPORT; the test reads that, the X clipboard and the link
// handler's record.
// In the editor process the dialog is answered by the process's test-only answer option instead,
// the "load" comes with a parameter change from the page posted right behind it (it reaches the
// plug-in while the dialog is open), and no link is opened.
// WebKit's processes must not load it (a sanitizer build's module cannot load into them): the
// program's copy takes GTK_MODULES out of the environment they inherit.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <errno.h> // program_invocation_short_name

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Step { kFindPage, kCopy, kPaste, kPasteReply, kDialog, kChoose, kDialogReply, kLink, kDone };

// What the page copies (UTF-8, beyond ASCII) and the link it opens (a query and a blank).
const char* const kClipboardText = "Corvel-9 clipboard \xC3\xBC \xE2\x99\xAA";
const char* const kLink = "https://example.org/corvel-9?a=1&b=two words";

struct Driver {
  std::string report;
  std::string mapPath;
  WebKitWebView* view = nullptr;
  Step step = Step::kFindPage;
  bool asking = false; // a script's answer is on its way
  std::string answer;  // the last script's answer
  bool answered = false;
  int ticks = 0;
  bool editorProcess = false; // the VST3 editor process, not the standalone program
};

Driver gDriver;

void Report(const std::string& line)
{
  if (FILE* f = std::fopen(gDriver.report.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

void FindView(GtkWidget* widget, gpointer)
{
  if (gDriver.view)
    return;
  if (WEBKIT_IS_WEB_VIEW(widget))
    gDriver.view = WEBKIT_WEB_VIEW(widget);
  else if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), &FindView, nullptr);
}

GtkWindow* ViewWindow()
{
  GtkWidget* top = gDriver.view ? gtk_widget_get_toplevel(GTK_WIDGET(gDriver.view)) : nullptr;
  return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void OnScriptDone(GObject* object, GAsyncResult* result, gpointer)
{
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
  gDriver.answer.clear();
  if (value) {
    if (jsc_value_is_string(value)) {
      gchar* text = jsc_value_to_string(value);
      gDriver.answer = text ? text : "";
      g_free(text);
    }
    g_object_unref(value);
  } else {
    gDriver.answer = std::string("error: ") + (error ? error->message : "?");
    g_clear_error(&error);
  }
  gDriver.asking = false;
  gDriver.answered = true;
}

// Runs a script in the page; its string result arrives in gDriver.answer.
void Ask(const std::string& script)
{
  gDriver.asking = true;
  gDriver.answered = false;
  webkit_web_view_evaluate_javascript(gDriver.view, script.c_str(), -1, nullptr, nullptr, nullptr, &OnScriptDone,
                                      nullptr);
}

std::string Quoted(const std::string& text)
{
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

// The page's arbitrary message to the plug-in, as its bridge posts it (the data as UTF-8 in
// Base64), and the replies it gets recorded as they reach its receiver.
std::string PostScript(int msgTag, const std::string& text)
{
  return "(() => { const b = new TextEncoder().encode(" + Quoted(text) +
         "); let s = ''; for (const x of b) s += String.fromCharCode(x);"
         " window.webkit.messageHandlers.callback.postMessage({msg: 'SAMFUI', msgTag: " +
         std::to_string(msgTag) + ", ctrlTag: -1, data: b.length ? btoa(s) : ''}); return 'posted'; })()";
}

// A parameter change as the page makes it (a gesture of one step) on the first parameter.
const char* kParameterScript = "(() => { const h = window.webkit.messageHandlers.callback;"
                               " h.postMessage({msg: 'BPCFUI', paramIdx: 0});"
                               " h.postMessage({msg: 'SPVFUI', paramIdx: 0, value: 0.25});"
                               " h.postMessage({msg: 'EPCFUI', paramIdx: 0}); return 'posted'; })()";

const char* kRecorderScript = "(() => { if (!window.__driverSeen) { window.__driverSeen = []; const receive = "
                              "window.SAMFD; window.SAMFD = function (tag, size, data) {"
                              " window.__driverSeen.push([Number(tag), data]); return receive.apply(this, arguments); "
                              "}; } return 'recording'; })()";

// The text of the first recorded reply with this tag, or "" while there is none.
std::string SeenScript(int msgTag)
{
  return "(() => { const e = window.__driverSeen.find(m => m[0] === " + std::to_string(msgTag) +
         "); if (!e) return ''; const s = atob(e[1]); return new TextDecoder().decode(Uint8Array.from(s, c => "
         "c.charCodeAt(0))) || '(empty)'; })()";
}

GtkFileChooserDialog* FindChooser()
{
  GList* all = gtk_window_list_toplevels();
  GtkFileChooserDialog* found = nullptr;
  for (GList* w = all; w && !found; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      found = GTK_FILE_CHOOSER_DIALOG(w->data);
  g_list_free(all);
  return found;
}

gboolean Tick(gpointer)
{
  Driver& d = gDriver;
  if (d.asking)
    return G_SOURCE_CONTINUE;
  ++d.ticks;
  // The answer of the last script when it is a reply text, not the acknowledgement of a post.
  const bool replied = d.answered && !d.answer.empty() && d.answer != "posted";
  switch (d.step) {
  case Step::kFindPage:
    if (!d.view) {
      GList* all = gtk_window_list_toplevels();
      for (GList* w = all; w; w = w->next)
        FindView(GTK_WIDGET(w->data), nullptr);
      g_list_free(all);
    }
    if (!d.view || webkit_web_view_is_loading(d.view))
      break;
    if (d.answer != "ready") {
      Ask("(typeof window.SAMFD === 'function' && window.webkit && window.webkit.messageHandlers.callback) ? "
          "'ready' : 'waiting'");
      break;
    }
    Report("page ready");
    Ask(kRecorderScript);
    d.step = Step::kCopy;
    break;
  case Step::kCopy:
    // A copy in the page: the text goes to the X clipboard (the test reads it from outside).
    Ask(PostScript(215, kClipboardText));
    Report("clipboard written");
    d.step = Step::kPaste;
    break;
  case Step::kPaste:
    Ask(PostScript(216, ""));
    d.step = Step::kPasteReply;
    break;
  case Step::kPasteReply:
    if (!replied) {
      Ask(SeenScript(217));
      break;
    }
    Report("clipboard read " + d.answer);
    if (d.editorProcess) {
      // Both in one turn of the page: the change is on its way while the dialog is open.
      Ask("(" + PostScript(218, "{\"op\":\"load\"}") + ", " + kParameterScript + ")");
      Report("parameter posted");
      d.answer.clear();
      d.answered = false;
      d.step = Step::kDialogReply;
      break;
    }
    Ask(PostScript(218, "{\"op\":\"load\"}"));
    d.step = Step::kDialog;
    break;
  case Step::kDialog:
    if (GtkFileChooserDialog* chooser = FindChooser()) {
      GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(chooser));
      const char* title = gtk_window_get_title(GTK_WINDOW(chooser));
      Report(std::string("dialog '") + (title ? title : "") + "' owner " +
             (!owner                  ? "none"
              : owner == ViewWindow() ? "main"
                                      : "other") +
             (gtk_window_get_modal(GTK_WINDOW(chooser)) ? " modal" : " not-modal") +
             (gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)) == GTK_FILE_CHOOSER_ACTION_OPEN ? " open"
                                                                                                     : " other"));
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), d.mapPath.c_str());
      d.step = Step::kChoose;
    }
    break;
  case Step::kChoose:
    // The chooser reads its folder in the background: the file is chosen once it shows as chosen.
    if (GtkFileChooserDialog* chooser = FindChooser()) {
      gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
      if (chosen && d.mapPath == chosen)
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
      g_free(chosen);
    } else {
      d.answer.clear();
      d.answered = false;
      d.step = Step::kDialogReply;
    }
    break;
  case Step::kDialogReply:
    if (!replied) {
      Ask(SeenScript(220));
      break;
    }
    Report("dialog reply " + d.answer);
    if (d.editorProcess) {
      Report("done");
      d.step = Step::kDone;
      break;
    }
    Ask(PostScript(206, kLink));
    d.step = Step::kLink;
    break;
  case Step::kLink:
    Report("link posted");
    Report("done");
    d.step = Step::kDone;
    break;
  case Step::kDone:
    break;
  }
  // A page that never gets there: say so once, after about two minutes.
  if (d.ticks == 1200 && d.step != Step::kDone)
    Report("stuck at step " + std::to_string(static_cast<int>(d.step)) + " (last answer '" + d.answer + "')");
  return G_SOURCE_CONTINUE;
}

} // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***)
{
  const char* report = std::getenv("CV9_PAGE_DRIVER_REPORT");
  const char* map = std::getenv("CV9_PAGE_DRIVER_MAP");
  // Only in the program itself (GTK may call this more than once).
  static bool started = false;
  const bool editorProcess = std::strcmp(program_invocation_short_name, "corvel9-editor") == 0;
  if (started || !report || !map || (!editorProcess && std::strncmp(program_invocation_short_name, "Corvel9", 7) != 0))
    return;
  started = true;
  gDriver.editorProcess = editorProcess;
  g_unsetenv("GTK_MODULES");
  gDriver.report = report;
  gDriver.mapPath = map;
  g_timeout_add(100, &Tick, nullptr);
}
