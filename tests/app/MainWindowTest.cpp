// The main window with the real plug-in and web view under a private X server (devices are fakes):
// the editor area at the editor's size or the saved one, the limits of a resize, the display
// scale (run a second time with GDK_SCALE=2), the Ctrl+comma the page forwards, the page's load
// and state in the log.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/AppHost.h"
#include "app/MainWindow.h"
#include "app/PreferencesDialog.h"
#include "app/ScreenshotPng.h"
#include "io/Logger.h"
#include "core/plugin/Corvel9Core.h"
#include "framework/plugin/MakePlug.h"
#include "platform/Folders.h"
#include "platform/fake/FakeEditorPlatform.h"
#include "tests/framework/app/FakeAppDevices.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/display/RunMainLoop.h"

namespace cv9::test {
namespace {

using cv9::testing::RunUntil;

// An unset GDK_SCALE gives 1; a set value is taken as the integer factor between GTK units and
// device pixels in the expected sizes.
int Scale() { return std::getenv("GDK_SCALE") ? std::atoi(std::getenv("GDK_SCALE")) : 1; }

class MainWindowTest : public ::testing::Test {
protected:
  // Runs once per suite: each of the four variables points at its own sandbox subfolder, so
  // settings, state, the log and temporary files never touch the real home.
  static void SetUpTestSuite()
  {
    sSandbox = new cv9::testing::SandboxFolder();
    sEnv = new cv9::testing::ScopedEnv();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "TEMP", "HOME"}) {
      const auto folder = *sSandbox / name;
      std::filesystem::create_directories(folder);
      sEnv->Set(name, folder.string());
    }
    // Without a display the suite stops here rather than failing inside GTK.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  }

  // The real plug-in on fake devices, its window open.
  void Open()
  {
    auto* plug = dynamic_cast<iplug::IPlugAPP*>(iplug::MakePlug(iplug::InstanceInfo{}));
    ASSERT_NE(plug, nullptr);
    iplug::IPlugAPPHost::Devices devices;
    devices.audio = mAudio.Factory();
    devices.midi = std::make_unique<iplug::test::FakeMidiFactory>(mMidi);
    devices.settings = &mSettings;
    // The fake devices are filled after their factories are handed over but before Init reads
    // them.
    mAudio.devices = {iplug::test::StereoDevice("system")};
    mMidi.inputs = {"Keys:out", "Pads:out"};
    mMidi.outputs = {"Synth:in"};
    mHost = std::make_unique<AppHost>(std::unique_ptr<iplug::IPlugAPP>(plug), std::move(devices));
    mHost->Init();
    mHost->TryToChangeAudio();
    MainWindow::Options options;
    options.displayName = "Corvel-9";
    options.shell = &mShell;
    mWindow = std::make_unique<MainWindow>(*mHost, options);
    // The editor platform must point at this window's window system and key sink before Open, so
    // the plug-in's editor uses them.
    platform::EditorPlatform editor;
    editor.windows = &mWindow->WindowSystem();
    editor.keys = &mWindow->KeySink();
    Core().SetEditorPlatform(editor);
    mWindow->Open();
    // The page counts as up only once its load line reaches the log; on a timeout the whole log is
    // printed.
    ASSERT_TRUE(RunUntil([this] { return LogHas("OnWebContentLoaded"); })) << Log();
  }

  void TearDown() override
  {
    // Core dereferences mHost, so this runs only when Open got that far. It clears the editor
    // platform before the window goes, so the core keeps no pointers into it.
    if (mHost)
      Core().SetEditorPlatform({});
    // The window goes before the host because it was built from a reference to *mHost.
    mWindow.reset();
    mHost.reset();
    // The predicate is never true, so this always spins the main loop for the full 100 ms, letting
    // pending GTK work run out.
    RunUntil([] { return false; }, std::chrono::milliseconds(100));
  }

  // The plug-in MakePlug builds is used as a Corvel9Core.
  Corvel9Core& Core() { return *dynamic_cast<Corvel9Core*>(mHost->GetPlug()); }

  static std::string Log()
  {
    // The log sits in the sandboxed temporary folder; a missing file reads as an empty string.
    std::ifstream in(platform::TempFilePath("corvel9.log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }

  // The client size is in device pixels, which is why callers multiply by Scale. A failed
  // assertion leaves only this helper, so callers go on with w and h unchanged.
  void ClientSize(int& w, int& h) { ASSERT_TRUE(mWindow->WindowSystem().ClientSize(mWindow->EditorArea(), w, h)); }

  // Asks the window for an outer size in GTK units and waits until it has settled.
  void ResizeAndSettle(int width, int height)
  {
    gtk_window_resize(mWindow->Window(), width, height);
    // A fixed half-second wait, since nothing here signals when the window manager has applied the
    // size.
    RunUntil([] { return false; }, std::chrono::milliseconds(500));
  }

  // The message box with this title, or null.
  static GtkMessageDialog* FindBox(const char* title)
  {
    GList* all = gtk_window_list_toplevels();
    GtkMessageDialog* found = nullptr;
    // Only visible message dialogs count; the loop stops at the first title match.
    for (GList* w = all; w && !found; w = w->next)
      if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
          g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), title) == 0)
        found = GTK_MESSAGE_DIALOG(w->data);
    g_list_free(all);
    return found;
  }
  static std::string BoxText(GtkMessageDialog* box)
  {
    gchar* text = nullptr;
    // g_object_get hands back a copy that must be freed; a null text becomes an empty string.
    g_object_get(box, "text", &text, nullptr);
    std::string result = text ? text : "";
    g_free(text);
    return result;
  }

  // Destruction runs in reverse order: window, then host, then the fakes and the shell they used.
  platform::fake::FakeShellOpen mShell;
  iplug::test::FakeAudioDriver mAudio;
  iplug::test::FakeMidiSystem mMidi;
  iplug::test::MemorySettingsStore mSettings;
  std::unique_ptr<AppHost> mHost;
  std::unique_ptr<MainWindow> mWindow;

  static cv9::testing::SandboxFolder* sSandbox;
  static cv9::testing::ScopedEnv* sEnv;
};

cv9::testing::SandboxFolder* MainWindowTest::sSandbox = nullptr;
cv9::testing::ScopedEnv* MainWindowTest::sEnv = nullptr;

TEST_F(MainWindowTest, OpensAtTheEditorSizeWithItsMenuAndThePagesState)
{
  Open();
  int w = 0, h = 0;
  ClientSize(w, h);
  // Logical 1180x760 times the scale, e.g. 2360x1520 under GDK_SCALE=2.
  EXPECT_EQ(w, 1180 * Scale());
  EXPECT_EQ(h, 760 * Scale());
  GtkAllocation area;
  gtk_widget_get_allocation(mWindow->EditorArea(), &area);
  // The allocation is in GTK units and does not grow with the scale.
  EXPECT_EQ(area.width, 1180) << "the web view's area in GTK units is the logical size";
  EXPECT_EQ(area.height, 760);
  EXPECT_STREQ(gtk_window_get_title(mWindow->Window()), "Corvel-9");
  EXPECT_EQ(mWindow->WindowSystem().DpiScale(mWindow->EditorArea()), Scale());
  const std::string scaleText = Scale() == 2 ? "2.00" : "1.00";
  EXPECT_TRUE(LogHas("logical=1180x760 (DPI " + scaleText + ")")) << Log();
  EXPECT_TRUE(LogHas("UIPrefs sent")) << "the initial push";
}

TEST_F(MainWindowTest, OpensAtTheSavedSize)
{
  {
    std::filesystem::create_directories(platform::GetSettingsFolder());
    // Written inside its own block so the stream is closed and flushed before Open reads it.
    std::ofstream(platform::GetSettingsFolder() / "window-state.json")
        << R"({"editorHeight": 800, "editorWidth": 1300})";
  }
  Open();
  // The sandbox is shared by the whole suite, so the saved size is removed to keep other tests at
  // the default.
  std::filesystem::remove(platform::GetSettingsFolder() / "window-state.json");
  int w = 0, h = 0;
  ClientSize(w, h);
  EXPECT_EQ(w, 1300 * Scale());
  EXPECT_EQ(h, 800 * Scale());
}

TEST_F(MainWindowTest, TheLimitsStopAResizeBelowTheMinimum)
{
  Open();
  // A request far below the limits is clamped up to the 910x650 minimum.
  ResizeAndSettle(400, 300);
  int w = 0, h = 0;
  ClientSize(w, h);
  EXPECT_EQ(w, 910 * Scale());
  EXPECT_EQ(h, 650 * Scale());

  // Both tones expanded: the page asks for more height.
  const std::string bank = R"({"expandedTones": true})";
  // Once the page's expanded-tones state arrives, the minimum height becomes 1000 and the width
  // minimum stays 910.
  mHost->GetPlug()->SendArbitraryMsgFromUI(200, -1, static_cast<int>(bank.size()), bank.data());
  ResizeAndSettle(400, 300);
  ClientSize(w, h);
  EXPECT_EQ(w, 910 * Scale());
  EXPECT_EQ(h, 1000 * Scale());
}

TEST_F(MainWindowTest, ACtrlCommaFromThePageOpensThePreferences)
{
  Open();
  bool seen = false;
  // Runs inside the dialog's own loop: notes it, keeps a picture of it, and closes it.
  struct Watch {
    MainWindow* window;
    bool* seen;
  } watch{mWindow.get(), &seen};
  // Every 100 ms it checks for the dialog; the dialog runs its own loop, so the timer fires inside
  // it. It keeps returning G_SOURCE_CONTINUE until a dialog exists.
  const guint timer = g_timeout_add(
      100,
      +[](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        PreferencesDialog* dialog = w->window->OpenPreferences();
        if (!dialog)
          return G_SOURCE_CONTINUE;
        *w->seen = true;
        if (const char* path = std::getenv("CV9_PREFERENCES_PNG")) {
          GdkWindow* gw = gtk_widget_get_window(dialog->Widget());
          if (GdkPixbuf* pixbuf =
                  gw ? gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw))
                     : nullptr) {
            gdk_pixbuf_save(pixbuf, path, "png", nullptr, nullptr);
            g_object_unref(pixbuf);
          }
        }
        dialog->Dismiss();
        return G_SOURCE_REMOVE;
      },
      &watch);
  const std::string key = R"({"type":"keydown","key":",","code":"Comma","keyCode":188,"ctrlKey":true})";
  // The key event as the page forwards it; the window is expected to open the preferences from it.
  mHost->GetPlug()->SendArbitraryMsgFromUI(212, -1, static_cast<int>(key.size()), key.data());
  // Passes only when the dialog was seen and is no longer open.
  EXPECT_TRUE(RunUntil([&] { return seen && !mWindow->OpenPreferences(); }));
  // If the dialog never showed, the timer is still pending and points at watch on this stack, so
  // it is removed before the test returns.
  if (!seen)
    g_source_remove(timer);
  EXPECT_TRUE(mWindow->IsOpen());
}

TEST_F(MainWindowTest, TheScreenshotCommandSavesAndOffersTheFileOrSaysItFailed)
{
  Open();
  const std::filesystem::path temp = platform::TempFolder();
  mWindow->Screenshot();
  GtkMessageDialog* saved = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (saved = FindBox("Screenshot Saved")) != nullptr; }));
  const std::string text = BoxText(saved);
  // rfind with position 0 is a prefix check.
  ASSERT_EQ(text.rfind("Screenshot saved to:\n" + temp.string() + "/Corvel-9_screenshot_", 0), 0u) << text;
  const std::size_t start = std::string("Screenshot saved to:\n").size();
  // The path runs from just after the 21-character prefix through the end of ".png".
  const std::string path = text.substr(start, text.find(".png") + 4 - start);
  EXPECT_EQ(text.substr(start + path.size()), "\n\nOpen it?");
  // More than 1000 bytes, so a real image was written, not an empty file.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  // Answering yes should make exactly one shell request, marked as a file, for the same path.
  gtk_dialog_response(GTK_DIALOG(saved), GTK_RESPONSE_YES);
  ASSERT_EQ(mShell.Requests().size(), 1u);
  EXPECT_TRUE(mShell.Requests()[0].file);
  EXPECT_EQ(mShell.Requests()[0].target, path);

  // A temporary folder that cannot be written: no "saved" box, an error box.
  sEnv->Set("TEMP", (temp / "missing").string());
  mWindow->Screenshot();
  GtkMessageDialog* error = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (error = FindBox("Error")) != nullptr; }));
  EXPECT_EQ(BoxText(error), "Failed to save screenshot");
  EXPECT_EQ(FindBox("Screenshot Saved"), nullptr);
  gtk_dialog_response(GTK_DIALOG(error), GTK_RESPONSE_OK);
  // TEMP is restored because the environment object lives for the whole suite.
  sEnv->Set("TEMP", temp.string());
}

} // namespace
} // namespace cv9::test
