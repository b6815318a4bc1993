// The standalone program's only window: a menu bar (File: Preferences..., Quit) above the area that
// holds the editor's web view, sized to the editor and centred on the screen. It runs the
// program's commands (About, Preferences, Quit, Help, Screenshot), feeds every size change of the
// editor's area to the plug-in, and with a screenshot path captures itself once the page has
// painted its state and closes. UI thread.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/AppHost.h"
#include "app/GdkKeySink.h"
#include "app/MainWindowSystem.h"
#include "app/PreferencesModel.h"
#include "framework/web/WebKitWebView.h"
#include "platform/EditorPlatform.h"

namespace cv9 {

class PreferencesDialog;

class MainWindow {
public:
  static constexpr const char* kTitle = "Corvel-9";
  // The automatic screenshot: once the page has painted the editor with the plug-in's values
  // (logged as "Screenshot: the page shows its values"), kScreenshotSettleMs after that and at
  // least kScreenshotDelayMs after the window opened. A picture of one colour (a page not painted
  // yet) is taken once more after the page has painted again; a second one, or no painted page
  // kScreenshotLatestMs after the window opened, writes nothing ("the page had not shown its
  // editor"), and the program ends with 3. The page takes seconds after it has loaded and received
  // its state to build its editor.
  static constexpr int kScreenshotDelayMs = 500;
  static constexpr int kScreenshotSettleMs = 200;
  static constexpr int kScreenshotLatestMs = 30000;

  struct Options {
    // "Corvel-9" or "Corvel-9 FX": the About box's title and the screenshot's file name.
    std::string displayName;
    std::string screenshotPath;
    // The names of the ports the MKS-80 connection holds, for the Preferences' warnings.
    PreferencesModel::PortNameSource mksInName;
    PreferencesModel::PortNameSource mksOutName;
    // Opens files for the screenshot command's question; may be null (not available).
    platform::IShellOpen* shell = nullptr;
  };

  MainWindow(AppHost& host, Options options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The window's facilities for the editor (set on the plug-in before Open).
  MainWindowSystem& WindowSystem() { return *mWindowSystem; }
  GdkKeySink& KeySink() { return *mKeySink; }

  // Opens the editor in the window and shows it, its editor area at the editor's size.
  void Open();
  // Runs once the window is gone (the program then ends its main loop).
  void SetOnClosed(std::function<void()> onClosed) { mOnClosed = std::move(onClosed); }
  bool IsOpen() const { return mWindow != nullptr; }

  // --- Commands.
  void About();
  void Preferences();
  // Closes the window (after a Preferences dialog that is open).
  void Quit();
  void Help();
  // Captures the window to a file in the temporary folder and offers to open it.
  void Screenshot();
  // A second start asked for the window.
  void Present();

  // The editor area as a PNG file; `done` gets whether every byte was written.
  void CaptureWindowToPng(const std::string& path, std::function<void(bool written)> done);
  // With a screenshot path, once the window has closed: whether the PNG was written.
  bool ScreenshotWritten() const { return mScreenshotWritten; }

  GtkWindow* Window() const { return mWindow; }
  GtkWidget* EditorArea() const { return mEditorArea; }
  // The open Preferences dialog, null when there is none.
  PreferencesDialog* OpenPreferences() const { return mPreferences; }

private:
  class PageObserver;

  void BuildMenu(GtkWidget* box);
  void OnEditorAreaAllocated();
  void OnDestroyed();
  void CheckScreenshotDue();
  void FinishScreenshot(bool written);
  // The editor area's picture: the web view's, or the window's pixels; empty when there is none.
  void SnapshotEditor(std::function<void(iplug::WebViewSnapshot)> done);

  AppHost& mHost;
  Options mOptions;
  GtkWindow* mWindow = nullptr;
  GtkWidget* mEditorArea = nullptr;
  std::unique_ptr<MainWindowSystem> mWindowSystem;
  std::unique_ptr<GdkKeySink> mKeySink;
  std::unique_ptr<PageObserver> mPageObserver;
  void* mViewHandle = nullptr;
  int mLastWidth = 0;
  int mLastHeight = 0;
  std::function<void()> mOnClosed;
  PreferencesDialog* mPreferences = nullptr;
  bool mQuitPending = false;

  std::int64_t mOpenedMs = 0;
  bool mPageLoaded = false;
  bool mAskingPage = false;
  // The page's painted frame is asked for under a token: 1, then 2 for the second picture.
  int mPaintToken = 1;
  std::int64_t mPaintedMs = 0;
  guint mScreenshotTimer = 0;
  bool mCapturing = false;
  bool mScreenshotFinished = false;
  bool mScreenshotWritten = false;
};

} // namespace cv9
