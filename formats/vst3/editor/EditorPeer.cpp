// The page in the editor process and the plug-in's requests.
#include "formats/vst3/editor/EditorPeer.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/BoundedJson.h"
#include "framework/web/LineReader.h"
#include "framework/web/WebKitWebView.h"
#include "framework/web/WebViewEditorDelegate.h"

namespace cv9::editorproc {

using nlohmann::json;

namespace {

// Returns the named member, or null when it is absent; Handle makes sure the line is an object
// before any of these helpers run.
const json* Member(const json& line, const char* name)
{
  const auto it = line.find(name);
  return it == line.end() ? nullptr : &*it;
}

std::optional<std::string> Text(const json& line, const char* name)
{
  const json* m = Member(line, name);
  return m && m->is_string() ? std::optional(m->get<std::string>()) : std::nullopt;
}

// Only finite numbers pass, integers included, which come back as doubles; NaN or infinity count
// as missing.
std::optional<double> Number(const json& line, const char* name)
{
  const json* m = Member(line, name);
  return m && m->is_number() && std::isfinite(m->get<double>()) ? std::optional(m->get<double>()) : std::nullopt;
}

// Accepts only integer JSON numbers within [lo, hi]; an unsigned value above INT64_MAX is rejected
// before the signed read, which would otherwise wrap. For example 1.0 fails is_number_integer, and
// -1 with lo 0 fails the range.
std::optional<std::int64_t> Integer(const json& line, const char* name, std::int64_t lo, std::int64_t hi)
{
  const json* m = Member(line, name);
  if (!m || !m->is_number_integer() || (m->is_number_unsigned() && m->get<std::uint64_t>() > 0x7fffffffffffffffull))
    return std::nullopt;
  const std::int64_t v = m->get<std::int64_t>();
  return v >= lo && v <= hi ? std::optional(v) : std::nullopt;
}

std::optional<bool> Flag(const json& line, const char* name)
{
  const json* m = Member(line, name);
  return m && m->is_boolean() ? std::optional(m->get<bool>()) : std::nullopt;
}

// A dropped line is only reported on stderr; the connection stays open.
void Complain(const std::string& what) { std::fprintf(stderr, "corvel9-editor: dropped a line (%s)\n", what.c_str()); }

// The host window's top-level window: the ancestor just below the root.
Window TopLevelOf(Display* display, Window window)
{
  Window current = window;
  // The 64-step bound keeps the walk finite. If a query fails, the starting window itself is
  // returned; after 64 steps, the window reached so far.
  for (int depth = 0; depth < 64; ++depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count))
      return window;
    // XQueryTree allocates the child list, which is not used here.
    if (children)
      XFree(children);
    // A parent of 0 also ends the walk, with the current window as the answer.
    if (parent == root || parent == 0)
      return current;
    current = parent;
  }
  return current;
}

} // namespace

// Only stores the descriptor and windows; the web view is made later by Open.
EditorPeer::EditorPeer(int fd, GtkWidget* plug, unsigned long hostWindow, std::optional<std::string> testDialogAnswer)
    : mFd(fd), mPlug(plug), mHostWindow(hostWindow), mTestDialogAnswer(std::move(testDialogAnswer))
{}

// Destroying the peer closes the web view it opened.
EditorPeer::~EditorPeer() { CloseWebView(); }

bool EditorPeer::Open(double dpiScale)
{
  // Kept for the scale callback below, which reads it each time the view asks for its scale.
  mDpiScale = dpiScale;
  iplug::WebKitViewOptions options;
  // WebKitGTK already zooms its pages by GTK's font resolution ("gtk-xft-dpi", which GTK takes from
  // the same "Xft.dpi" when no settings daemon says otherwise) / 96: the view's zoom makes up only
  // the difference to the plug-in's scale, so that the page measures logical pixels once.
  options.dpiScale = [this](void* parent) {
    int xftDpi = -1;
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &xftDpi, nullptr);
    // gtk-xft-dpi is in 1024ths of a dot per inch, so 98304 gives 98304 / 1024 / 96 = 1.0 and
    // 147456 gives 1.5; -1 or 0 means no zoom.
    const double webKitZoom = xftDpi > 0 ? xftDpi / 1024.0 / 96.0 : 1.0;
    const int gdkScale = std::max(1, gtk_widget_get_scale_factor(static_cast<GtkWidget*>(parent)));
    // Example: a plug-in scale of 1.5 at GDK scale 1, with WebKit already zooming by 1.5, yields
    // 1.0, so the page is not scaled twice.
    return mDpiScale * gdkScale / webKitZoom;
  };
  options.pageReadyScript = iplug::kEditorPageReadyScript;
  SetWebViewFactory(iplug::MakeWebKitWebViewFactory(options));
  // Opens with zero bounds; the page's real size arrives later in "bounds" lines. False results
  // when no view handle comes back.
  mViewHandle = OpenWebView(mPlug, 0.f, 0.f, 0.f, 0.f, 1.f);
  return mViewHandle != nullptr;
}

bool EditorPeer::Send(const json& line)
{
  // After the first failed write mBroken stays set, and each later Send returns false without
  // writing; invalid UTF-8 is replaced during the dump rather than making it throw.
  if (!mBroken && !iplug::WriteLine(mFd, line.dump(-1, ' ', false, json::error_handler_t::replace)))
    mBroken = true;
  return !mBroken;
}

void EditorPeer::OnWebViewReady() { Send({{"kind", "ready"}}); }

void EditorPeer::OnWebContentLoaded() { Send({{"kind", "loaded"}}); }

// The page's message travels as a JSON string under "json" and is not parsed here.
void EditorPeer::OnMessageFromWebView(const char* text) { Send({{"kind", "post"}, {"json", text}}); }

// Returns false only for "close", which makes the caller end the main loop; malformed or unknown
// lines are reported and skipped with true. Web view kinds are tried before facility kinds.
bool EditorPeer::Handle(const std::string& text)
{
  json line;
  if (!ParseJsonBounded(text, line) || !line.is_object()) {
    Complain("not a JSON object");
    return true;
  }
  const std::optional<std::string> kind = Text(line, "kind");
  if (!kind) {
    Complain("no \"kind\"");
    return true;
  }
  if (*kind == "close")
    return false;
  if (!HandleWebView(*kind, line) && !HandleFacility(*kind, line))
    Complain("unknown kind '" + *kind + "'");
  return true;
}

// The remote web view's kinds; false when the kind is not one of them.
bool EditorPeer::HandleWebView(const std::string& kind, const json& line)
{
  if (kind == "load") {
    // "file" wins when both "file" and "html" are present; a missing bundleId passes an empty
    // string.
    const auto file = Text(line, "file");
    const auto html = Text(line, "html");
    if (file)
      LoadFile(file->c_str(), Text(line, "bundleId").value_or("").c_str());
    else if (html)
      LoadHTML(html->c_str());
    else
      Complain("load: needs \"file\" or \"html\"");
    return true;
  }
  if (kind == "script") {
    const auto script = Text(line, "text");
    if (!script) {
      Complain("script: needs \"text\"");
      return true;
    }
    // Without an "id" the script runs and no result is sent; with one, the result comes back in a
    // "result" line carrying that id.
    if (!Member(line, "id")) {
      EvaluateJavaScript(script->c_str());
      return true;
    }
    const auto id = Integer(line, "id", 0, INT64_MAX);
    if (!id) {
      Complain("script: \"id\" must be a whole number");
      return true;
    }
    EvaluateJavaScript(script->c_str(), [this, id = *id](const char* result) {
      // A null result goes out as JSON null; otherwise the result text is sent as a JSON string.
      Send({{"kind", "result"}, {"id", id}, {"json", result ? json(result) : json(nullptr)}});
    });
    return true;
  }
  if (kind == "bounds") {
    const auto x = Number(line, "x"), y = Number(line, "y"), w = Number(line, "width"), h = Number(line, "height"),
               s = Number(line, "scale");
    // All five values must be finite numbers and the scale must be above zero; they are narrowed
    // to float for the view.
    if (!x || !y || !w || !h || !s || *s <= 0.0) {
      Complain("bounds: needs numbers x, y, width, height and a positive scale");
      return true;
    }
    SetWebViewBounds(static_cast<float>(*x), static_cast<float>(*y), static_cast<float>(*w), static_cast<float>(*h),
                     static_cast<float>(*s));
    return true;
  }
  if (kind == "devtools") {
    const auto enabled = Flag(line, "enabled");
    if (enabled)
      SetEnableDevTools(*enabled);
    else
      Complain("devtools: needs \"enabled\"");
    return true;
  }
  return false;
}

void EditorPeer::Answer(std::int64_t id, bool ok, const std::string& text)
{
  Send({{"kind", "answer"}, {"id", id}, {"ok", ok}, {"text", text}});
}

// The page's facilities; false when the kind is not one of them.
bool EditorPeer::HandleFacility(const std::string& kind, const json& line)
{
  // The three kinds that expect an answer need a valid id up front; the later *id reads depend on
  // this check. Other kinds ignore id.
  const bool asks = kind == "clipboard-read" || kind == "file-dialog" || kind == "folder-dialog";
  const auto id = Integer(line, "id", 0, INT64_MAX);
  if (asks && !id) {
    Complain(kind + ": needs a whole-number \"id\"");
    return true;
  }
  if (kind == "clipboard-write") {
    const auto text = Text(line, "text");
    if (text)
      mClipboard.WriteText(*text);
    else
      Complain("clipboard-write: needs \"text\"");
    return true;
  }
  if (kind == "clipboard-read") {
    Answer(*id, true, mClipboard.ReadText());
    return true;
  }
  if (kind == "file-dialog" || kind == "folder-dialog") {
    const auto folder = Text(line, "folder");
    std::string path;
    bool ok = false;
    // With a test answer, every file and folder dialog succeeds at once with that path, whatever
    // else the line holds.
    if (mTestDialogAnswer) {
      path = *mTestDialogAnswer;
      ok = true;
    } else if (kind == "file-dialog") {
      // type is limited to 0..1000 before it is cast to int.
      const auto type = Integer(line, "type", 0, 1000);
      const auto save = Flag(line, "save");
      const auto name = Text(line, "name");
      if (type && save && folder && name)
        ok = mDialogs.RunFileDialog(mPlug, static_cast<int>(*type), *save, *folder, *name, path);
      else
        Complain("file-dialog: needs \"type\", \"save\", \"folder\" and \"name\"");
    } else {
      const auto title = Text(line, "title");
      if (folder && title)
        ok = mDialogs.PickFolderDialog(mPlug, *folder, *title, path);
      else
        Complain("folder-dialog: needs \"folder\" and \"title\"");
    }
    // An answer goes out in every case of this branch, with ok false and empty text when the
    // dialog failed or fields were missing.
    Answer(*id, ok, ok ? path : std::string());
    return true;
  }
  if (kind == "open-uri" || kind == "open-file") {
    // The target is read from "uri" or "path" by kind and passed on unchanged.
    const auto target = Text(line, kind == "open-uri" ? "uri" : "path");
    if (!target)
      Complain(kind + ": needs " + (kind == "open-uri" ? "\"uri\"" : "\"path\""));
    else if (kind == "open-uri")
      mShell.OpenUri(*target);
    else
      mShell.OpenFile(*target);
    return true;
  }
  if (kind == "key") {
    // keysym must lie in 1..0x1fffffff and state in 0..0xffff. A state of 0 is accepted because
    // the check below tests whether the optional holds a value, not the value itself.
    const auto keysym = Integer(line, "keysym", 1, 0x1fffffff);
    const auto state = Integer(line, "state", 0, 0xffff);
    const auto up = Flag(line, "up");
    if (keysym && state && up)
      ForwardKey(static_cast<std::uint32_t>(*keysym), static_cast<std::uint32_t>(*state), *up);
    else
      Complain("key: needs \"keysym\", \"state\" and \"up\"");
    return true;
  }
  return false;
}

// The host gets the key as if it had been typed into its own window.
void EditorPeer::ForwardKey(std::uint32_t keysym, std::uint32_t state, bool up)
{
  // Does nothing when there is no X11 display, or when the keysym has no keycode in the current
  // keyboard map.
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  if (!gdkDisplay || !GDK_IS_X11_DISPLAY(gdkDisplay))
    return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0)
    return;
  // The event goes to the host's top-level window, not to the window the plug is embedded in.
  const Window target = TopLevelOf(display, mHostWindow);
  XKeyEvent event{};
  event.type = up ? KeyRelease : KeyPress;
  event.display = display;
  event.window = target;
  event.root = DefaultRootWindow(display);
  event.subwindow = None;
  event.time = CurrentTime;
  event.same_screen = True;
  event.keycode = code;
  event.state = state;
  // With propagate True, the server may pass the event on to ancestors that select the mask;
  // XFlush sends it to the server at once.
  XSendEvent(display, target, True, up ? KeyReleaseMask : KeyPressMask, reinterpret_cast<XEvent*>(&event));
  XFlush(display);
}

} // namespace cv9::editorproc
