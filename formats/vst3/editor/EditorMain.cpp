// corvel9-editor: the VST3 plug-ins' editor process. The plug-in starts it for one opening of
// its editor with the host's X11 window id and the descriptor of its end of a socket pair:
//   corvel9-editor --parent <window id> --fd <descriptor>
// It shows the page in a GtkPlug inside that window and speaks the plug-in's line protocol on the
// descriptor. It ends when the plug-in says "close", closes the connection or sends SIGTERM, and
// when the host's window goes away.
//
// Test-only: with CV9_EDITOR_TEST_DIALOG_ANSWER set in its environment, every file and folder
// dialog answers that path at once without showing itself (the display tests' stand-in for a user).
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "formats/vst3/editor/EditorPeer.h"
#include "framework/web/LineReader.h"
#include "framework/web/WebKitWebView.h"
#include "platform/xcb/XcbWindowSystem.h"

namespace cv9::editorproc {
namespace {

constexpr int kWatchParentMs = 50;
// Well within the second the plug-in grants a closing editor before it sends SIGTERM.
constexpr int kEndWebProcessMs = 500;
constexpr double kBaseDpi = 96.0;

struct Arguments {
  Window parent = 0;
  int fd = -1;
};

std::optional<unsigned long> Decimal(const char* text, unsigned long max)
{
  if (!text || !*text)
    return std::nullopt;
  unsigned long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || v > (max - static_cast<unsigned long>(*p - '0')) / 10)
      return std::nullopt;
    v = v * 10 + static_cast<unsigned long>(*p - '0');
  }
  return v;
}

std::optional<Arguments> ParseArguments(int argc, char** argv)
{
  if (argc != 5 || std::string(argv[1]) != "--parent" || std::string(argv[3]) != "--fd")
    return std::nullopt;
  const auto parent = Decimal(argv[2], 0xFFFFFFFFul);
  const auto fd = Decimal(argv[4], 1 << 20);
  if (!parent || *parent == 0 || !fd || *fd < 3)
    return std::nullopt;
  return Arguments{static_cast<Window>(*parent), static_cast<int>(*fd)};
}

struct Editor {
  GdkDisplay* display = nullptr;
  Window parent = 0;
  GtkWidget* plug = nullptr;
  EditorPeer* peer = nullptr;
  iplug::LineReader* reader = nullptr;
  int width = 0;
  int height = 0;
};

// A window's size as the X server has it; false when the window is gone.
bool WindowSize(Editor& e, Window window, int& width, int& height)
{
  Display* x = GDK_DISPLAY_XDISPLAY(e.display);
  Window root = 0;
  int px = 0, py = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  gdk_x11_display_error_trap_push(e.display);
  const Status ok = XGetGeometry(x, window, &root, &px, &py, &w, &h, &border, &depth);
  const int error = gdk_x11_display_error_trap_pop(e.display);
  if (!ok || error)
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool ParentSize(Editor& e, int& width, int& height) { return WindowSize(e, e.parent, width, height); }

gboolean OnReadable(GIOChannel*, GIOCondition, gpointer data)
{
  auto& e = *static_cast<Editor*>(data);
  std::vector<std::string> lines;
  const iplug::LineReader::EStatus status = e.reader->ReadAvailable(lines);
  for (const std::string& line : lines)
    if (!e.peer->Handle(line)) {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }
  if (status != iplug::LineReader::EStatus::kOpen) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Hosts are not XEMBED embedders: the plug follows the parent's size itself. Its real size (the X
// server's) is compared at every poll, not only the size last asked for: GTK can drop a resize that
// overtakes the one before, and the next poll asks again.
gboolean OnWatchParent(gpointer data)
{
  auto& e = *static_cast<Editor*>(data);
  int w = 0, h = 0;
  if (!ParentSize(e, w, h)) {
    std::fprintf(stderr, "corvel9-editor: the host's window is gone\n");
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  GdkWindow* window = gtk_widget_get_window(e.plug);
  int realW = w, realH = h;
  if (window && !WindowSize(e, gdk_x11_window_get_xid(window), realW, realH))
    realW = realH = -1;
  if (w != e.width || h != e.height || realW != w || realH != h) {
    e.width = w;
    e.height = h;
    gtk_window_resize(GTK_WINDOW(e.plug), w, h);
    if (window)
      gdk_window_move_resize(window, 0, 0, w, h);
  }
  return G_SOURCE_CONTINUE;
}

gboolean OnTerminate(gpointer)
{
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int Run(const Arguments& args)
{
  Editor e;
  e.display = gdk_display_get_default();
  if (!e.display || !GDK_IS_X11_DISPLAY(e.display)) {
    std::fprintf(stderr, "corvel9-editor: needs an X11 display\n");
    return 1;
  }
  e.parent = args.parent;
  if (!ParentSize(e, e.width, e.height)) {
    std::fprintf(stderr, "corvel9-editor: no window %lu\n", static_cast<unsigned long>(args.parent));
    return 1;
  }
  const char* resources = XResourceManagerString(GDK_DISPLAY_XDISPLAY(e.display));
  const double dpi = resources ? platform::XftDpiFromResources(resources) : 0.0;

  e.plug = gtk_plug_new(args.parent);
  gtk_window_set_default_size(GTK_WINDOW(e.plug), e.width, e.height);
  gtk_widget_show(e.plug);
  // A plain X window never maps its plug: the plug maps itself.
  if (GdkWindow* window = gtk_widget_get_window(e.plug)) {
    gdk_window_move_resize(window, 0, 0, e.width, e.height);
    gdk_window_show(window);
  }

  const char* answer = std::getenv("CV9_EDITOR_TEST_DIALOG_ANSWER");
  EditorPeer peer(args.fd, e.plug, args.parent, answer ? std::optional<std::string>(answer) : std::nullopt);
  iplug::LineReader reader(args.fd);
  e.peer = &peer;
  e.reader = &reader;
  if (!peer.Open(dpi > 0.0 ? dpi / kBaseDpi : 1.0)) {
    std::fprintf(stderr, "corvel9-editor: the web view could not be created\n");
    return 1;
  }
  GIOChannel* channel = g_io_channel_unix_new(args.fd);
  const guint readWatch =
      g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &OnReadable, &e);
  g_io_channel_unref(channel);
  const guint parentWatch = g_timeout_add(kWatchParentMs, &OnWatchParent, &e);
  const guint termWatch = g_unix_signal_add(SIGTERM, &OnTerminate, nullptr);
  gtk_main();
  // The web process ends before this one does: left to notice the closed connection by itself,
  // it may abort, and a desktop that collects crash reports would show one for every close.
  iplug::EndWebKitViewProcess(peer.ViewHandle(), kEndWebProcessMs);
  g_source_remove(termWatch);
  // The watches may have removed themselves already.
  if (GSource* s = g_main_context_find_source_by_id(nullptr, readWatch))
    g_source_destroy(s);
  if (GSource* s = g_main_context_find_source_by_id(nullptr, parentWatch))
    g_source_destroy(s);
  return 0;
}

} // namespace
} // namespace cv9::editorproc

int main(int argc, char** argv)
{
  // A plug-in that goes away must not kill the editor in the middle of a write.
  std::signal(SIGPIPE, SIG_IGN);
  const auto args = cv9::editorproc::ParseArguments(argc, argv);
  if (!args) {
    std::fprintf(stderr, "usage: corvel9-editor --parent <X11 window id> --fd <descriptor>\n");
    return 2;
  }
  // The web view's own processes must not inherit the connection: the plug-in sees its end only
  // when this process has gone.
  if (::fcntl(args->fd, F_SETFD, FD_CLOEXEC) != 0) {
    std::fprintf(stderr, "corvel9-editor: descriptor %d is not open\n", args->fd);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "corvel9-editor: cannot open the display\n");
    return 1;
  }
  return cv9::editorproc::Run(*args);
}
