// WebKitGTK behind IWebViewPlatform.
#include "framework/web/WebKitWebView.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/base/EntryGuard.h"
#include "framework/base/FrameworkLog.h"

namespace iplug {
namespace {

// The page posts to this handler with window.webkit.messageHandlers.callback.postMessage. The
// constructor's "script-message-received::callback" signal detail must match this name.
constexpr const char* kMessageHandler = "callback";
// Keys of the per-view data kept on the WebKitWebView object.
constexpr const char* kFolderKey = "iplug-page-folder";
// Lets SnapshotWebKitView find the platform view from the bare WebKitWebView handle. The
// destructor clears it.
constexpr const char* kViewKey = "iplug-platform-view";
// How often and how long a finished load asks the page whether it is ready.
constexpr guint kPageReadyPollMs = 20;
// With the 20 ms poll, 500 asks give the 10 000 ms limit reported in the log.
constexpr int kPageReadyMaxAsks = 500;

// Matching is by suffix and case-sensitive. "app.min.js" gives "text/javascript", while
// "INDEX.HTML" or a name with no listed suffix gives "application/octet-stream".
const char* MimeType(const std::string& name)
{
  struct Entry {
    const char* suffix;
    const char* type;
  };
  static constexpr Entry kTypes[] = {{".html", "text/html"},      {".htm", "text/html"},  {".js", "text/javascript"},
                                     {".mjs", "text/javascript"}, {".css", "text/css"},   {".json", "application/json"},
                                     {".svg", "image/svg+xml"},   {".png", "image/png"},  {".jpg", "image/jpeg"},
                                     {".woff2", "font/woff2"},    {".woff", "font/woff"}, {".ttf", "font/ttf"},
                                     {".pdf", "application/pdf"}};
  for (const Entry& e : kTypes) {
    const std::size_t n = std::strlen(e.suffix);
    if (name.size() >= n && name.compare(name.size() - n, n, e.suffix) == 0)
      return e.type;
  }
  return "application/octet-stream";
}

void FailRequest(WebKitURISchemeRequest* request, const char* why)
{
  // The same not-found error code is used for every failure; only the message text differs.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Serves a file of the folder the view loaded its page from; nothing outside that folder. Every
// path that finishes the request ends there, so a failure before them leaves it to the caller.
void ServePageFileOrThrow(WebKitURISchemeRequest* request)
{
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const auto* folder =
      view ? static_cast<const std::filesystem::path*>(g_object_get_data(G_OBJECT(view), kFolderKey)) : nullptr;
  const char* rawPath = webkit_uri_scheme_request_get_path(request);
  // The decoded path is freed with g_free when this function returns. When there is no raw path or
  // decoding fails, it stays null and the request fails below.
  const std::unique_ptr<char, decltype(&g_free)> decoded(rawPath ? g_uri_unescape_string(rawPath, nullptr) : nullptr,
                                                         &g_free);
  if (!folder || !decoded) {
    FailRequest(request, "no page folder");
    return;
  }
  // relative_path drops any root, so "/sub/x.js" becomes "sub/x.js" under the folder. Any ".."
  // component, as in "/sub/../x.js", is refused before the file is read.
  const std::filesystem::path relative = std::filesystem::path(decoded.get()).relative_path();
  for (const auto& part : relative)
    if (part == "..") {
      FailRequest(request, "outside the page folder");
      return;
    }
  const std::filesystem::path file = *folder / relative;
  const char* mimeType = MimeType(file.filename().string());
  gchar* contents = nullptr;
  gsize length = 0;
  // An empty relative path, such as a request for "/", is answered as not found rather than
  // reading the folder itself.
  if (relative.empty() || !g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
    FailRequest(request, "not found");
    return;
  }
  // The stream takes ownership of `contents` and frees it with g_free. The length is passed so
  // WebKit knows the body's size.
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), mimeType);
  g_object_unref(stream);
}

// WebKit's callbacks (this one and the view's below) run through the entry-point guard: an
// exception must not unwind through its C frames.
void ServePageFile(WebKitURISchemeRequest* request, gpointer)
{
  // When the guard reports a failure, the request is finished with an error here so that it does
  // not stay open.
  if (RunGuarded("WebKitWebView", "page file", [&] { ServePageFileOrThrow(request); }) != GuardedFailure::kNone)
    FailRequest(request, "internal error");
}

// One context for every view of the process: the page scheme can be registered only once per
// context. Ephemeral, so that the editor writes no browser data to the user's folders.
WebKitWebContext* SharedContext()
{
  // The function-local static runs this initializer once, on the first call. Every view made
  // afterwards shares the scheme handler and the security settings.
  static WebKitWebContext* context = [] {
    WebKitWebContext* c = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(c, kWebKitPageScheme, &ServePageFile, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(c);
    webkit_security_manager_register_uri_scheme_as_secure(security, kWebKitPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kWebKitPageScheme);
    return c;
  }();
  return context;
}

// Wraps one WebKitWebView that fills a GTK container. It tracks loads with a load number so that
// late answers from an earlier load are ignored. Its cancellable stops every pending evaluation
// and snapshot when it is destroyed.
class WebKitPlatformView : public IWebViewPlatform {
public:
  WebKitPlatformView(IWebView& client, GtkWidget* parent, const WebKitViewOptions& options)
      : mClient(client), mParent(parent), mOptions(options), mCancellable(g_cancellable_new())
  {
    // The view takes its own reference to the content manager, so the local reference is dropped
    // once the view exists.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::callback", G_CALLBACK(&OnScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
    mView = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedContext(), "user-content-manager", content, nullptr));
    g_object_unref(content);
    // Sinking the floating reference makes this object an owner of the view, so removing it from a
    // container does not free it before the destructor's unref.
    g_object_ref_sink(mView);
    g_object_set_data(G_OBJECT(mView), kViewKey, this);
    g_signal_connect(mView, "load-changed", G_CALLBACK(&OnLoadChanged), this);
    g_signal_connect(mView, "context-menu", G_CALLBACK(&OnContextMenu), this);
    gtk_widget_set_hexpand(GTK_WIDGET(mView), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(mView), TRUE);
    gtk_container_add(GTK_CONTAINER(mParent), GTK_WIDGET(mView));
    gtk_widget_show(GTK_WIDGET(mView));
    // The view's owner sets it as the open view when this constructor has returned; the page can
    // be loaded from then on.
    mReadySource = g_idle_add(&OnReady, this);
  }

  // Timers and idle sources are removed and evaluations cancelled first, so no callback reaches
  // this object after it is freed. Cancelled callbacks check the cancelled flag before touching
  // the view pointer.
  ~WebKitPlatformView() override
  {
    if (mReadySource)
      g_source_remove(mReadySource);
    if (mPageReadySource)
      g_source_remove(mPageReadySource);
    g_cancellable_cancel(mCancellable);
    g_object_unref(mCancellable);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(mView);
    g_signal_handlers_disconnect_by_data(content, this);
    g_signal_handlers_disconnect_by_data(mView, this);
    // After this, a SnapshotWebKitView on this handle finds no platform view and reports an empty
    // snapshot.
    g_object_set_data(G_OBJECT(mView), kViewKey, nullptr);
    webkit_user_content_manager_unregister_script_message_handler(content, kMessageHandler);
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(mView)))
      gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(mView));
    // Destroying the widget releases the container's hold on it, and the unref that follows drops
    // the reference taken by g_object_ref_sink.
    gtk_widget_destroy(GTK_WIDGET(mView));
    g_object_unref(mView);
  }

  void* GetHandle() override { return mView; }
  GCancellable* Cancellable() const { return mCancellable; }

  void SetEnableDevTools(bool enable) override
  {
    mDevTools = enable;
    // mDevTools also decides whether OnContextMenu lets the context menu show.
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(mView), enable);
  }

  void LoadFile(const std::string& fileName, const std::string&) override
  {
    const std::filesystem::path file(fileName);
    g_object_set_data_full(G_OBJECT(mView), kFolderKey, new std::filesystem::path(file.parent_path()),
                           [](gpointer p) { delete static_cast<std::filesystem::path*>(p); });
    // Reserved characters are escaped, so a file name with spaces or '#' stays one path segment.
    char* escaped = g_uri_escape_string(file.filename().c_str(), nullptr, FALSE);
    const std::string uri = std::string(kWebKitPageScheme) + "://page/" + escaped;
    g_free(escaped);
    // BeginLoad runs before the load call, so a script sent right after LoadFile is already
    // dropped as loading.
    BeginLoad();
    webkit_web_view_load_uri(mView, uri.c_str());
  }

  void LoadHTML(const std::string& html) override
  {
    BeginLoad();
    webkit_web_view_load_html(mView, html.c_str(), nullptr);
  }

  void EvaluateJavaScript(const std::string& script, Completion completion) override
  {
    // A page that is still loading has not defined what the scripts call: they would fail inside
    // it. Its owner sends it everything again once it has loaded.
    if (mLoading) {
      if (completion)
        completion(nullptr);
      return;
    }
    // The ScriptRequest is heap-allocated and freed in OnScriptDone, which also runs, reporting
    // cancelled, for scripts cancelled by the destructor. A null completion is allowed.
    webkit_web_view_evaluate_javascript(mView, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        mCancellable, &OnScriptDone, new ScriptRequest{this, std::move(completion)});
  }

  void SetBounds(float, float, float width, float height, float scale) override
  {
    // The view fills its parent, which the editor's window sizes; the bounds set the zoom.
    (void)width;
    (void)height;
    // A scale factor below 1 is raised to 1 so that the division below never divides by zero.
    const int gdkScale = std::max(1, gtk_widget_get_scale_factor(mParent));
    const double dpi = mOptions.dpiScale ? mOptions.dpiScale(mParent) : gdkScale;
    // The zoom is scale × dpi ÷ GDK scale. For example, scale 1 with dpiScale 1.5 on a GDK scale
    // of 1 gives 1.5, while dpiScale 2 on a GDK scale of 2 gives 1. Without a dpiScale, or with
    // one that answers 0 or less, the zoom equals scale.
    webkit_web_view_set_zoom_level(mView, scale * (dpi > 0.0 ? dpi : gdkScale) / gdkScale);
  }

private:
  static gboolean OnReady(gpointer self)
  {
    auto* view = static_cast<WebKitPlatformView*>(self);
    // The id is cleared first so that the destructor does not remove a source that has already
    // ended.
    view->mReadySource = 0;
    RunGuarded("WebKitWebView", "ready", [&] { view->mClient.OnWebViewReady(); });
    return G_SOURCE_REMOVE;
  }

  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
  {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // The client receives the JSON encoding of the posted value, so a posted string arrives
    // quoted. A value that cannot be encoded is dropped.
    char* json = value ? jsc_value_to_json(value, 0) : nullptr;
    if (json)
      RunGuarded("WebKitWebView", "page message",
                 [&] { static_cast<WebKitPlatformView*>(self)->mClient.OnMessageFromWebView(json); });
    g_free(json);
  }

  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
  {
    auto* view = static_cast<WebKitPlatformView*>(self);
    // Loads that the page starts itself, such as a navigation, also reset the loading state here,
    // not only loads started through LoadFile and LoadHTML.
    if (event == WEBKIT_LOAD_STARTED)
      view->BeginLoad();
    if (event != WEBKIT_LOAD_FINISHED)
      return;
    if (view->mOptions.pageReadyScript.empty()) {
      view->PageLoaded();
      return;
    }
    // Each finished load starts its own count toward kPageReadyMaxAsks.
    view->mPageReadyAsks = 0;
    view->AskPageReady();
  }

  // A new load: whatever an earlier one was waiting for no longer counts.
  void BeginLoad()
  {
    mLoading = true;
    mScriptFailureLogged = false;
    // Answers to asks made for an earlier load carry the old number, and OnPageReadyAnswer drops
    // them.
    ++mLoadNumber;
    if (mPageReadySource) {
      g_source_remove(mPageReadySource);
      mPageReadySource = 0;
    }
  }

  void PageLoaded()
  {
    // mLoading is cleared before the client hears of the load, so scripts the client sends from
    // WebContentLoaded are evaluated.
    mLoading = false;
    RunGuarded("WebKitWebView", "page loaded", [&] { mClient.WebContentLoaded(); });
  }

  // Pairs a ready question with the load it was asked for; it is freed in OnPageReadyAnswer.
  struct PageReadyAsk {
    WebKitPlatformView* view;
    unsigned loadNumber;
  };

  void AskPageReady()
  {
    ++mPageReadyAsks;
    const std::string& script = mOptions.pageReadyScript;
    webkit_web_view_evaluate_javascript(mView, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        mCancellable, &OnPageReadyAnswer, new PageReadyAsk{this, mLoadNumber});
  }

  static void OnPageReadyAnswer(GObject* source, GAsyncResult* result, gpointer data)
  {
    std::unique_ptr<PageReadyAsk> ask(static_cast<PageReadyAsk*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error)
      g_error_free(error);
    // Only a boolean true counts as ready. A thrown script, an undefined value or a truthy
    // non-boolean value means "ask again".
    const bool ready = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value)
      g_object_unref(value);
    // A cancelled question belongs to a view that is gone; a newer load asks again itself.
    WebKitPlatformView* view = ask->view;
    // The view pointer is dereferenced only after the cancelled check has passed. A stale load
    // number, or a page already counted as loaded, ends the polling.
    if (cancelled || ask->loadNumber != view->mLoadNumber || !view->mLoading)
      return;
    if (ready) {
      view->PageLoaded();
      return;
    }
    if (view->mPageReadyAsks >= kPageReadyMaxAsks) {
      FrameworkLog("WebKitWebView: the page was not ready %d ms after its load; going on without it",
                   static_cast<int>(kPageReadyPollMs) * kPageReadyMaxAsks);
      view->PageLoaded();
      return;
    }
    // The source id is stored so that BeginLoad or the destructor can remove the retry before it
    // fires.
    view->mPageReadySource = g_timeout_add(kPageReadyPollMs, &OnPageReadyRetry, view);
  }

  static gboolean OnPageReadyRetry(gpointer self)
  {
    auto* view = static_cast<WebKitPlatformView*>(self);
    // Cleared before asking again, since returning G_SOURCE_REMOVE ends this source.
    view->mPageReadySource = 0;
    RunGuarded("WebKitWebView", "page ready", [&] { view->AskPageReady(); });
    return G_SOURCE_REMOVE;
  }

  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self)
  {
    // Returning TRUE tells WebKit the signal was handled, which suppresses the menu; it is shown
    // only while dev tools are enabled.
    return static_cast<WebKitPlatformView*>(self)->mDevTools ? FALSE : TRUE;
  }

  struct ScriptRequest {
    WebKitPlatformView* view;
    Completion completion;
  };

  static void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data)
  {
    std::unique_ptr<ScriptRequest> request(static_cast<ScriptRequest*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    // The page's console is out of sight here: the first script of a load that throws in the page
    // is logged (a view that is gone cancels its scripts first).
    if (error && !cancelled && !request->view->mScriptFailureLogged) {
      request->view->mScriptFailureLogged = true;
      FrameworkLog("WebKitWebView: a script failed in the page: %s", error->message);
    }
    if (error)
      g_error_free(error);
    Completion* completion = &request->completion;
    // An undefined result, or no value at all, reaches the completion as a null pointer; otherwise
    // it receives the JSON text.
    char* json = value && !jsc_value_is_undefined(value) ? jsc_value_to_json(value, 0) : nullptr;
    if (value)
      g_object_unref(value);
    // A cancelled script belongs to a view that is gone; its owner is not called back.
    if (completion && *completion && !cancelled)
      RunGuarded("WebKitWebView", "script result", [&] { (*completion)(json); });
    g_free(json);
  }

  IWebView& mClient;
  GtkWidget* mParent;
  WebKitViewOptions mOptions;
  GCancellable* mCancellable;
  WebKitWebView* mView = nullptr;
  guint mReadySource = 0;
  bool mDevTools = false;
  // From a load's start until the page counts as loaded (also after a failed load).
  bool mLoading = false;
  unsigned mLoadNumber = 0;
  guint mPageReadySource = 0;
  int mPageReadyAsks = 0;
  bool mScriptFailureLogged = false;
};

// Carries the caller's callback to OnSnapshotDone, which frees it.
struct SnapshotRequest {
  std::function<void(WebViewSnapshot)> done;
};

void OnSnapshotDone(GObject* source, GAsyncResult* result, gpointer data)
{
  std::unique_ptr<SnapshotRequest> request(static_cast<SnapshotRequest*>(data));
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) {
    if (!cancelled)
      FrameworkLog("WebKitWebView: snapshot FAILED: %s", error->message);
    g_error_free(error);
  }
  RunGuarded("WebKitWebView", "snapshot", [&] {
    WebViewSnapshot snapshot;
    // Only an image surface in ARGB32 format is copied. Any other result still calls `done`, with
    // the empty snapshot.
    if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
      // Flushing finishes pending cairo drawing before the pixel memory is read.
      cairo_surface_flush(surface);
      snapshot.width = cairo_image_surface_get_width(surface);
      snapshot.height = cairo_image_surface_get_height(surface);
      snapshot.stride = cairo_image_surface_get_stride(surface);
      const unsigned char* pixels = cairo_image_surface_get_data(surface);
      if (pixels)
        snapshot.bgra.assign(pixels, pixels + static_cast<std::size_t>(snapshot.stride) * snapshot.height);
    }
    // A cancelled snapshot, which the view's destructor causes, is not reported.
    if (!cancelled && request->done)
      request->done(std::move(snapshot));
  });
  // The surface returned by the finish call is owned here and destroyed after copying.
  if (surface)
    cairo_surface_destroy(surface);
}

} // namespace

WebViewFactory MakeWebKitWebViewFactory(WebKitViewOptions options)
{
  // The options are copied into each view. Position and size are ignored, because the view fills
  // its container.
  return [options](IWebView& client, void* pParent, float, float, float, float,
                   float) -> std::unique_ptr<IWebViewPlatform> {
    // A null or non-container parent yields no view.
    if (!pParent || !GTK_IS_CONTAINER(pParent))
      return nullptr;
    return std::make_unique<WebKitPlatformView>(client, GTK_WIDGET(pParent), options);
  };
}

void SnapshotWebKitView(void* viewHandle, std::function<void(WebViewSnapshot)> done)
{
  // The platform view is found only for views made by this factory's views, through the data
  // stored under kViewKey.
  auto* platform = viewHandle && WEBKIT_IS_WEB_VIEW(viewHandle)
                       ? static_cast<WebKitPlatformView*>(g_object_get_data(G_OBJECT(viewHandle), kViewKey))
                       : nullptr;
  if (!platform) {
    // Here `done` runs at once, before this function returns, with an empty snapshot.
    if (done)
      done({});
    return;
  }
  // Sharing the view's cancellable means that destroying the view cancels the snapshot.
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(viewHandle), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, platform->Cancellable(), &OnSnapshotDone,
                               new SnapshotRequest{std::move(done)});
}

namespace {

// Sets a flag on EndWebKitViewProcess's stack; that function disconnects this handler before it
// returns.
void OnWebProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer ended)
{
  *static_cast<bool*>(ended) = true;
}

// Marks the wait as timed out; returning G_SOURCE_REMOVE ends the timer, so it must not be removed
// again.
gboolean OnEndTimeout(gpointer timedOut)
{
  *static_cast<bool*>(timedOut) = true;
  return G_SOURCE_REMOVE;
}

} // namespace

bool EndWebKitViewProcess(void* viewHandle, int timeoutMs)
{
  // A null handle or a handle that is not a WebKitWebView counts as having no process to end.
  if (!viewHandle || !WEBKIT_IS_WEB_VIEW(viewHandle))
    return true;
  WebKitWebView* view = WEBKIT_WEB_VIEW(viewHandle);
  bool ended = false;
  bool timedOut = false;
  // The handler is connected before terminating, so an end that is reported during the terminate
  // call is not missed.
  const gulong handler = g_signal_connect(view, "web-process-terminated", G_CALLBACK(&OnWebProcessEnded), &ended);
  // A negative timeout is raised to 0, so the timer fires on the first pass of the loop.
  const guint timer = g_timeout_add(static_cast<guint>(std::max(timeoutMs, 0)), &OnEndTimeout, &timedOut);
  webkit_web_view_terminate_web_process(view);
  // Each iteration blocks until the default main context has an event, and other GTK sources run
  // during the wait.
  while (!ended && !timedOut)
    g_main_context_iteration(nullptr, TRUE);
  // The timer is removed only while it still exists; one that has fired has already removed
  // itself.
  if (!timedOut)
    g_source_remove(timer);
  g_signal_handler_disconnect(view, handler);
  if (!ended)
    FrameworkLog("WebKitWebView: the web process did not end within %d ms", timeoutMs);
  return ended;
}

} // namespace iplug
