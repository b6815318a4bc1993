// The web view of programs that run GTK (the standalone programs, and the editor process of the
// plug-ins, inside a GtkPlug): WebKitGTK behind IWebViewPlatform. The view is added to a GTK
// container given as the editor's parent and fills it; the page's folder is served under a custom
// URI scheme, registered as secure and CORS-enabled; the page posts to the message handler
// "callback". Scripts sent while a page is loading are dropped (their completion gets nothing):
// the page has not defined what they call yet, and it gets its state once it has loaded. A page
// counts as loaded once its load has finished and, when the options name one, its ready script
// answers true: WebKit may report a finished load before the page's scripts have run. UI thread
// (the GTK main thread) only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/web/IWebView.h"

namespace iplug {

// The URI scheme that serves a loaded file's folder: "<scheme>://page/<file>".
inline constexpr const char* kWebKitPageScheme = "iplug-page";

struct WebKitViewOptions {
  // The display scale the editor's window runs at (physical pixels per logical pixel), asked for
  // the parent widget; empty: the parent's GDK scale factor. The view zooms by this scale divided
  // by the GDK scale factor, so that a host that scales its own windows gets a page of the right
  // size.
  std::function<double(void* parentWidget)> dpiScale;
  // A script that answers true once the page can take its owner's calls (for an editor, that it
  // has defined the functions the editor delegate calls). After a finished load the view asks it
  // every 20 ms, at most 10 s (then it logs and goes on), before the owner hears the page loaded.
  // Empty: the finished load is enough.
  std::string pageReadyScript;
};

// The factory to hand to IWebView::SetWebViewFactory. pParent must be a GtkContainer.
WebViewFactory MakeWebKitWebViewFactory(WebKitViewOptions options = {});

// A picture of the visible area of the view whose handle OpenWindow returned: 32-bit pixels with
// B, G, R, A in memory (cairo's ARGB32), rows of `stride` bytes, top row first.
struct WebViewSnapshot {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> bgra;
};

// Asks the web process for the picture; `done` runs later on the UI thread with the picture, or
// with nothing (an empty snapshot) when it could not be taken. Not called when the view is
// destroyed first.
void SnapshotWebKitView(void* viewHandle, std::function<void(WebViewSnapshot)> done);

// Ends the web process of the view whose handle OpenWindow returned and waits, running the GTK
// main context, until WebKit has seen it end or `timeoutMs` passed; for a program about to exit.
// A program that exits with its web process running leaves that process to notice the lost
// connection by itself, which it may fail to do in time and then abort (a crash report on a
// desktop that collects them). True when it ended within the time (or there was none).
bool EndWebKitViewProcess(void* viewHandle, int timeoutMs);

} // namespace iplug
