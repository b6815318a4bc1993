// The main window, its menu and commands, and the screenshot.
#include "app/MainWindow.h"

#include "app/MessageBoxes.h"
#include "app/PreferencesDialog.h"
#include "app/ScreenshotPng.h"
#include "core/plugin/Corvel9Config.h"
#include "io/Logger.h"
#include "framework/base/EntryGuard.h"
#include "framework/web/WebKitWebView.h"
#include "framework/web/WebViewEditorDelegate.h"
#include "platform/CLocale.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <cstdlib>
#include <string>

namespace cv9 {

namespace {

// The number of value readouts the page has painted, 0 until then. The page counts once its root
// holds the editor (not the blank frame it shows until it knows the edition) with the plug-in's
// values and its splash is gone; two animation frames later a frame with them has been painted,
// and the page keeps the count under the attempt's token for the next question.
std::string PagePaintedScript(int token)
{
  // The token keeps attempts apart: with token 1 and 12 readouts, the first call stores
  // __cv9ShotAsked = 1 and returns 0, and a call after two frames returns 12; once the token is 2,
  // the values kept under 1 are no longer returned and the page is measured afresh.
  return "(token => { const w = window; "
         "if (w.__cv9ShotPainted === token) return w.__cv9ShotReadouts; "
         "const r = document.getElementById('root'); const s = document.getElementById('splash'); "
         "if (!r || r.childElementCount === 0 || r.querySelector('[data-testid=\"blank-frame\"]')) return 0; "
         "if (s && getComputedStyle(s).display !== 'none') return 0; "
         "const n = r.querySelectorAll('[data-testid^=\"readout-\"]').length; "
         "if (n > 0 && w.__cv9ShotAsked !== token) { w.__cv9ShotAsked = token; "
         "requestAnimationFrame(() => requestAnimationFrame(() => { "
         "w.__cv9ShotReadouts = n; w.__cv9ShotPainted = token; })); } "
         "return 0; })(" +
         std::to_string(token) + ")";
}

// The picture as a PNG file; whether every byte was written (a failure is logged).
bool WriteSnapshotPng(const iplug::WebViewSnapshot& shot, const std::string& path)
{
  std::vector<std::uint8_t> png;
  std::string error;
  // The file is written only after encoding succeeded; the log line appears only when the writer
  // reported an error text.
  const bool written = EncodeSnapshotPng(shot, png) && WritePngFile(path, png, error);
  if (!error.empty())
    Logger::Instance().Log("CaptureWindowToPng: %s", error.c_str());
  return written;
}

} // namespace

// Stands between the web view and the plug-in to learn when the page has loaded (and so received
// its state: the plug-in sends it from the same callback). Everything is passed on unchanged.
class MainWindow::PageObserver : public iplug::IWebView {
public:
  // Holds the plug-in by reference; MainWindow owns this observer and creates it in Open before
  // the web view factory that uses it.
  PageObserver(iplug::IWebView& plug, std::function<void()> loaded) : mPlug(plug), mLoaded(std::move(loaded)) {}
  void OnWebViewReady() override { mPlug.OnWebViewReady(); }
  void OnWebContentLoaded() override
  {
    // The plug-in's handler runs first, so the state is sent before mPageLoaded lets the
    // screenshot ask the page.
    mPlug.WebContentLoaded();
    mLoaded();
  }
  void OnMessageFromWebView(const char* json) override { mPlug.OnMessageFromWebView(json); }

private:
  iplug::IWebView& mPlug;
  std::function<void()> mLoaded;
};

// Every handler GTK calls runs through the entry-point guard: an exception must not unwind through
// GTK's C frames.
MainWindow::MainWindow(AppHost& host, Options options) : mHost(host), mOptions(std::move(options))
{
  mWindow = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(mWindow, kTitle);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(mWindow), box);
  BuildMenu(box);
  mEditorArea = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_hexpand(mEditorArea, TRUE);
  gtk_widget_set_vexpand(mEditorArea, TRUE);
  gtk_box_pack_start(GTK_BOX(box), mEditorArea, TRUE, TRUE, 0);
  gtk_widget_show_all(box);
  mWindowSystem = std::make_unique<MainWindowSystem>(mWindow, mEditorArea);
  mKeySink = std::make_unique<GdkKeySink>(mWindow);
  // Returning TRUE keeps GTK from destroying the window itself; Quit destroys it, or waits until a
  // running Preferences dialog has returned.
  g_signal_connect(mWindow, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     iplug::RunGuarded("Standalone", "window close", [&] { static_cast<MainWindow*>(self)->Quit(); });
                     return TRUE;
                   }),
                   this);
  // Also reached when the destructor destroys the window; OnDestroyed clears mWindow so nothing
  // destroys it twice.
  g_signal_connect(mWindow, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     iplug::RunGuarded("Standalone", "window destroyed",
                                       [&] { static_cast<MainWindow*>(self)->OnDestroyed(); });
                   }),
                   this);
  // Each allocation of the editor area passes through OnEditorAreaAllocated, which drops repeats
  // of the same size.
  g_signal_connect(mEditorArea, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
                     iplug::RunGuarded("Standalone", "editor area resize",
                                       [&] { static_cast<MainWindow*>(self)->OnEditorAreaAllocated(); });
                   }),
                   this);
}

MainWindow::~MainWindow()
{
  // mWindow is null once the window was destroyed, so it is destroyed here only while still open.
  if (mWindow)
    gtk_widget_destroy(GTK_WIDGET(mWindow));
  // The timer hands this object to its callback, so it must not outlive it.
  if (mScreenshotTimer)
    g_source_remove(mScreenshotTimer);
}

void MainWindow::BuildMenu(GtkWidget* box)
{
  // The window keeps its own reference to the group; the unref at the end drops the one created
  // here.
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(mWindow, accel);
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* file = gtk_menu_item_new_with_mnemonic("_File");
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accel);
  GtkWidget* prefs = gtk_menu_item_new_with_mnemonic("_Preferences...");
  gtk_widget_add_accelerator(prefs, "activate", accel, GDK_KEY_comma, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
  GtkWidget* quit = gtk_menu_item_new_with_mnemonic("_Quit");
  g_signal_connect_swapped(prefs, "activate", G_CALLBACK(+[](gpointer self) {
                             iplug::RunGuarded("Standalone", "Preferences",
                                               [&] { static_cast<MainWindow*>(self)->Preferences(); });
                           }),
                           this);
  g_signal_connect_swapped(quit, "activate", G_CALLBACK(+[](gpointer self) {
                             iplug::RunGuarded("Standalone", "Quit", [&] { static_cast<MainWindow*>(self)->Quit(); });
                           }),
                           this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), prefs);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), file);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  g_object_unref(accel);
}

void MainWindow::Open()
{
  iplug::IPlugAPP& plug = *mHost.GetPlug();
  // Created before the factory below, whose lambda reaches the observer through mPageObserver when
  // the plug-in makes its web view.
  mPageObserver = std::make_unique<PageObserver>(plug, [this] { mPageLoaded = true; });
  iplug::WebKitViewOptions options;
  options.pageReadyScript = iplug::kEditorPageReadyScript;
  iplug::WebViewFactory webkit = iplug::MakeWebKitWebViewFactory(std::move(options));
  plug.SetWebViewFactory([this, webkit](iplug::IWebView&, void* parent, float x, float y, float w, float h,
                                        float scale) { return webkit(*mPageObserver, parent, x, y, w, h, scale); });
  mViewHandle = plug.OpenWindow(mEditorArea);

  // The editor area at the editor's size: the menu bar counts as frame.
  int frameW = 0, frameH = 0;
  mWindowSystem->FrameSize(frameW, frameH);
  gtk_window_set_default_size(mWindow, plug.GetEditorWidth() + frameW, plug.GetEditorHeight() + frameH);
  gtk_window_set_position(mWindow, GTK_WIN_POS_CENTER);
  gtk_widget_show(GTK_WIDGET(mWindow));
  // The screenshot's time limit and its minimum delay are both measured from here.
  mOpenedMs = platform::SteadyMs();
  // Every 100 ms; the callback returns G_SOURCE_CONTINUE, so only FinishScreenshot removing the
  // timer stops it.
  if (!mOptions.screenshotPath.empty())
    mScreenshotTimer = g_timeout_add(
        100,
        +[](gpointer self) -> gboolean {
          iplug::RunGuarded("Standalone", "screenshot timer",
                            [&] { static_cast<MainWindow*>(self)->CheckScreenshotDue(); });
          return G_SOURCE_CONTINUE;
        },
        this);
}

void MainWindow::OnEditorAreaAllocated()
{
  iplug::IPlugAPP* plug = mHost.GetPlug();
  int width = 0, height = 0;
  // Nothing is passed on without a plug-in, when host resizing is off, or when the client size
  // cannot be read.
  if (!plug || !plug->GetHostResizeEnabled() || !mWindowSystem->ClientSize(mEditorArea, width, height))
    return;
  // Repeated allocations of the same size are dropped, so the plug-in hears each new size once.
  if (width == mLastWidth && height == mLastHeight)
    return;
  mLastWidth = width;
  mLastHeight = height;
  plug->OnParentWindowResize(width, height);
}

void MainWindow::OnDestroyed()
{
  // The editor closes while the plug-in still exists; clearing mWindow makes Quit, Present and
  // Preferences return at once afterwards.
  if (iplug::IPlugAPP* plug = mHost.GetPlug())
    plug->CloseWindow();
  mViewHandle = nullptr;
  mWindow = nullptr;
  if (mOnClosed)
    mOnClosed();
}

void MainWindow::CheckScreenshotDue()
{
  if (mScreenshotFinished)
    return;
  const std::int64_t now = platform::SteadyMs();
  // Nothing is waited for without a limit: not the page, and not a picture the web process owes.
  if (now - mOpenedMs >= kScreenshotLatestMs) {
    Logger::Instance().Log("Screenshot: the page had not shown its editor after %d s; no picture written",
                           kScreenshotLatestMs / 1000);
    FinishScreenshot(false);
    return;
  }
  // While a picture is owed, no question is sent and no second capture starts; only the time limit
  // above still applies.
  if (mCapturing)
    return;
  // One question at a time, only after the page loaded, and no more once a painted time is known.
  if (mPageLoaded && mPaintedMs == 0 && !mAskingPage) {
    mAskingPage = true;
    const int token = mPaintToken;
    mHost.GetPlug()->EvaluateJavaScript(PagePaintedScript(token), [this, token](const char* json) {
      mAskingPage = false;
      // A null or non-numeric answer reads as 0 readouts.
      const int readouts = json ? std::atoi(json) : 0;
      // An answer for an older token, or one arriving after the painted time was set, is ignored.
      if (readouts > 0 && token == mPaintToken && mPaintedMs == 0) {
        mPaintedMs = platform::SteadyMs();
        Logger::Instance().Log("Screenshot: the page shows its values (%d readouts)", readouts);
      }
    });
  }
  // The capture waits for all three: the page painted, kScreenshotDelayMs since opening and
  // kScreenshotSettleMs since painting; opened at t and painted at t+p, it starts at the first
  // tick after both t+kScreenshotDelayMs and t+p+kScreenshotSettleMs.
  if (mPaintedMs == 0 || now - mOpenedMs < kScreenshotDelayMs || now - mPaintedMs < kScreenshotSettleMs)
    return;
  mCapturing = true;
  SnapshotEditor([this](iplug::WebViewSnapshot shot) {
    mCapturing = false;
    // The time limit may have ended the screenshot while this picture was on its way.
    if (mScreenshotFinished)
      return;
    if (SnapshotIsOneColour(shot)) {
      // Only the first attempt retries: token 1 becomes 2 and mPaintedMs returns to 0, so the next
      // ticks ask the page again under the new token; a second one-colour picture ends without a
      // file.
      if (mPaintToken == 1) {
        // Once more, after the page has painted again.
        Logger::Instance().Log("Screenshot: the picture is of one colour; once more when the page has painted");
        ++mPaintToken;
        mPaintedMs = 0;
        return;
      }
      Logger::Instance().Log("Screenshot: the page had not shown its editor: the picture is of one colour twice; no "
                             "picture written");
      FinishScreenshot(false);
      return;
    }
    const bool written = WriteSnapshotPng(shot, mOptions.screenshotPath);
    Logger::Instance().Log("Screenshot: %s '%s'", written ? "written" : "FAILED to write",
                           mOptions.screenshotPath.c_str());
    // Quits whether or not the file was written; mScreenshotWritten keeps the outcome.
    FinishScreenshot(written);
  });
}

void MainWindow::FinishScreenshot(bool written)
{
  // The flags are set before Quit, whose destroy may run OnDestroyed and the closed handler at
  // once.
  mScreenshotFinished = true;
  mScreenshotWritten = written;
  if (mScreenshotTimer) {
    g_source_remove(mScreenshotTimer);
    mScreenshotTimer = 0;
  }
  // Quit may only dismiss a running Preferences dialog; the window then closes once that dialog
  // returns.
  Quit();
}

void MainWindow::CaptureWindowToPng(const std::string& path, std::function<void(bool)> done)
{
  // An empty path reports failure at once without taking a picture.
  if (path.empty()) {
    done(false);
    return;
  }
  SnapshotEditor([path, done](iplug::WebViewSnapshot shot) { done(WriteSnapshotPng(shot, path)); });
}

void MainWindow::SnapshotEditor(std::function<void(iplug::WebViewSnapshot)> done)
{
  int width = 0, height = 0;
  // No window or an empty editor area gives an empty picture without asking the web view.
  if (!mWindow || !mWindowSystem->ClientSize(mEditorArea, width, height) || width <= 0 || height <= 0) {
    done({});
    return;
  }
  // The window's own pixels when the web view cannot give its picture.
  auto fromScreen = [this]() {
    iplug::WebViewSnapshot shot;
    // The web view answers later, and the window may have been destroyed meanwhile.
    if (!mWindow)
      return shot;
    GtkAllocation a;
    gtk_widget_get_allocation(mEditorArea, &a);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(mWindow));
    GdkPixbuf* pixbuf = window ? gdk_pixbuf_get_from_window(window, a.x, a.y, a.width, a.height) : nullptr;
    if (!pixbuf)
      return shot;
    // Pixbuf rows can be padded, so source rows advance by rowstride while the copy is tightly
    // packed; an RGB or RGBA source becomes BGRA with alpha forced to 255, e.g. (10, 20, 30)
    // becomes 30, 20, 10, 255.
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    shot.width = gdk_pixbuf_get_width(pixbuf);
    shot.height = gdk_pixbuf_get_height(pixbuf);
    shot.stride = shot.width * 4;
    shot.bgra.resize(static_cast<std::size_t>(shot.stride) * shot.height);
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const guchar* src = pixels + y * rowstride + x * channels;
        std::uint8_t* dst = shot.bgra.data() + y * shot.stride + x * 4;
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 255;
      }
    g_object_unref(pixbuf);
    return shot;
  };
  iplug::SnapshotWebKitView(mViewHandle, [done, fromScreen](iplug::WebViewSnapshot shot) {
    if (shot.bgra.empty())
      shot = fromScreen();
    done(std::move(shot));
  });
}

void MainWindow::About()
{
  ShowMessageBox(mWindow, mOptions.displayName,
                 mOptions.displayName + " " + kPluginVersionText + "\nVeltrane\nBuilt " + __DATE__, GTK_MESSAGE_INFO);
}

void MainWindow::Help() { ShowMessageBox(mWindow, mOptions.displayName, "See the manual", GTK_MESSAGE_INFO); }

void MainWindow::Preferences()
{
  // At most one Preferences dialog at a time, and none after the window closed.
  if (mPreferences || !mWindow)
    return;
  PreferencesModel model(mHost, mOptions.mksInName, mOptions.mksOutName);
  model.Open();
  PreferencesDialog dialog(mWindow, model);
  // Points at a dialog on this stack frame, valid only while Run is in progress; Quit uses it to
  // dismiss the dialog.
  mPreferences = &dialog;
  const bool ok = dialog.Run();
  mPreferences = nullptr;
  // The settings are written only when the dialog was accepted.
  if (ok)
    mHost.UpdateINI();
  // A Quit that arrived during the dialog takes effect now that its loop has returned.
  if (mQuitPending)
    Quit();
}

void MainWindow::Quit()
{
  if (!mWindow)
    return;
  // A Preferences dialog runs its own loop inside this window's code: it ends first, and the
  // window closes once it has returned.
  if (mPreferences) {
    mQuitPending = true;
    mPreferences->Dismiss();
    return;
  }
  gtk_widget_destroy(GTK_WIDGET(mWindow));
}

void MainWindow::Screenshot()
{
  // Six numbers of widths 4, 2, 2, 2, 2, 2 and an underscore make 15 characters for a four-digit
  // year, well inside the 32-byte buffer.
  char stamp[32] = {};
  const platform::LocalTime now = platform::LocalTimeNow();
  platform::FormatCInto(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", now.year, now.month, now.day, now.hour,
                        now.minute, now.second);
  const std::string path = (platform::TempFolder() / (mOptions.displayName + "_screenshot_" + stamp + ".png")).string();
  CaptureWindowToPng(path, [this, path](bool written) {
    // The window may have closed before the picture was ready.
    if (!mWindow)
      return;
    if (!written) {
      ShowMessageBox(mWindow, "Error", "Failed to save screenshot", GTK_MESSAGE_ERROR);
      return;
    }
    platform::IShellOpen* shell = mOptions.shell;
    // The shell pointer and path are copied into the callback; with no shell opener given, nothing
    // opens.
    AskYesNo(mWindow, "Screenshot Saved", "Screenshot saved to:\n" + path + "\n\nOpen it?", [shell, path] {
      if (shell)
        shell->OpenFile(path);
    });
  });
}

void MainWindow::Present()
{
  if (!mWindow)
    return;
  gtk_window_present(mWindow);
  Logger::Instance().Log("SingleInstance: brought to front by a second start");
}

} // namespace cv9
