// The standalone program's entry.
#include "app/StandaloneMain.h"

#include <glib-unix.h>
#include <pthread.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "app/AppCommandLine.h"
#include "app/AppDeviceMidi.h"
#include "app/AppHost.h"
#include "app/AppSettingsFile.h"
#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "io/Logger.h"
#include "core/plugin/Corvel9Core.h"
#include "framework/base/EntryGuard.h"
#include "framework/app/RtAudioBackend.h"
#include "framework/plugin/MakePlug.h"
#include "midi/ports/MidiPortBackend.h"
#include "midi/ports/MidiPortIo.h"
#include "platform/Folders.h"
#include "platform/gtk/GtkEditorPlatform.h"
#include "platform/SingleInstance.h"

namespace cv9 {
namespace {

// The host needs the standalone form of the plug-in. Any other object is deleted, and the
// exception ends set-up with exit code 1 through the catch in RunStandalone.
std::unique_ptr<iplug::IPlugAPP> MakeAppPlug()
{
  iplug::IPlugAPIBase* plug = iplug::MakePlug(iplug::InstanceInfo{});
  auto* app = dynamic_cast<iplug::IPlugAPP*>(plug);
  if (!app) {
    delete plug;
    throw std::runtime_error("the plug-in could not be created");
  }
  return std::unique_ptr<iplug::IPlugAPP>(app);
}

// SIGTERM, SIGINT and SIGHUP run the Quit command; one that arrives while the program is still
// starting is kept until the window exists, one during the shutdown changes nothing.
struct QuitRequest {
  // Null until the window exists, and again from the moment ForgetWindow runs.
  MainWindow* window = nullptr;
  bool requested = false;
};

// Runs from the GLib main loop. It records the request, so one that arrives before the window
// exists is acted on later. G_SOURCE_CONTINUE keeps the handler for later signals.
gboolean OnQuitSignal(gpointer data)
{
  auto* quit = static_cast<QuitRequest*>(data);
  quit->requested = true;
  if (quit->window)
    iplug::RunGuarded("Standalone", "quit signal", [&] { quit->window->Quit(); });
  return G_SOURCE_CONTINUE;
}

} // namespace

int RunStandalone(int argc, char** argv, bool fxEdition)
{
  // The handlers stay until the process ends: the request outlives this function.
  static QuitRequest quit;
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // The GLib handlers are installed while the signals are still blocked. A pending signal
    // delivered at the unblock below therefore reaches GLib instead of the default action.
    g_unix_signal_add(signal, &OnQuitSignal, &quit);
    sigaddset(&signals, signal);
  }
  // The edition's executable started us with them blocked: one that came meanwhile is pending.
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  bool early = false;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    early = early || sigismember(&pending, signal) == 1;
  // Unblocked even on the early path, so a pending signal does not stay pending.
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  if (early)
    return 0;

  const std::string bundle = fxEdition ? "Corvel-9-FX" : "Corvel-9";
  // Before anything else starts, so that a second start opens no log and constructs no plug-in.
  platform::SingleInstance instance(bundle);
  if (!instance.IsFirst()) {
    instance.NotifyFirst();
    return 0;
  }
  // Without a display the program exits with 1.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Corvel-9 needs a display; on a machine without one run it under xvfb-run\n");
    return 1;
  }
  const AppCommandLine line = ParseAppCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  Logger& log = Logger::Instance();
  try {
    if (line.noIO)
      midi::SetMidiPortBackendFactory(
          [] { return midi::MakeRtMidiBackend(midi::MidiApi::kNone, "no MIDI ports (--no-io)"); });
    // Declared before `host`, so it is destroyed after the host that holds its address.
    AppSettingsFile settings(platform::GetDeviceSettingsFolder(bundle));
    iplug::IPlugAPPHost::Devices devices;
    devices.settings = &settings;
    devices.streamName = bundle;
    if (!line.noIO) {
      devices.audio = &iplug::CreateRtAudioBackend;
      devices.midi = MakeDeviceMidi();
    }
    AppHost host(MakeAppPlug(), std::move(devices));
    host.SetNoIO(line.noIO);
    // Shown without blocking: the program goes on starting and runs without sound.
    host.SetAudioSettingsErrorHandler(
        [] { ShowMessageBox(nullptr, "Error", "Please check the audio settings", GTK_MESSAGE_ERROR); });
    if (!instance.Problem().empty())
      log.Log("SingleInstance: %s", instance.Problem().c_str());
    host.Init();
    host.TryToChangeAudio();

    // Declared before the window, so they outlive the window and the editor platform that point to
    // them.
    platform::GtkClipboardText clipboard;
    platform::GtkFileDialogs dialogs;
    platform::GioShellOpen shell;
    MainWindow::Options options;
    options.displayName = fxEdition ? "Corvel-9 FX" : "Corvel-9";
    options.shell = &shell;
    options.screenshotPath = line.screenshotPath;
    options.mksInName = [] { return midi::MidiPortIo::currentInName(); };
    options.mksOutName = [] { return midi::MidiPortIo::currentOutName(); };
    int exitCode = 0;
    {
      MainWindow window(host, options);
      // Only a Corvel9Core gets the editor platform and the MKS port handlers. Both are reset
      // after the main loop, while the window still exists.
      auto* core = dynamic_cast<Corvel9Core*>(host.GetPlug());
      if (core) {
        platform::EditorPlatform editor;
        editor.windows = &window.WindowSystem();
        editor.keys = &window.KeySink();
        editor.clipboard = &clipboard;
        editor.dialogs = &dialogs;
        editor.shell = &shell;
        core->SetEditorPlatform(editor);
        host.SetMksPortHandlers([core] { core->RenewHardwareMidiPorts(); },
                                [core] { core->ReleaseHardwareMidiPorts(); });
      }
      // The window may close before gtk_main runs, for example through the Quit at startup below.
      // gtk_main_quit is called only inside a running loop.
      window.SetOnClosed([] {
        if (gtk_main_level() > 0)
          gtk_main_quit();
      });
      window.Open();

      struct Presenter {
        platform::SingleInstance* instance;
        MainWindow* window;
      } presenter{&instance, &window};
      // Stays 0 when Listen fails. In that case no source exists to remove and the problem is
      // logged.
      guint present = 0;
      if (const int fd = instance.Listen(); fd >= 0)
        present = g_unix_fd_add(
            fd, G_IO_IN,
            +[](gint, GIOCondition, gpointer data) -> gboolean {
              auto* p = static_cast<Presenter*>(data);
              iplug::RunGuarded("Standalone", "second start", [&] {
                if (p->instance->AcceptPresentRequest())
                  p->window->Present();
              });
              return G_SOURCE_CONTINUE;
            },
            &presenter);
      else
        log.Log("SingleInstance: %s", instance.Problem().c_str());
      quit.window = &window;
      // Also when the start-up throws from here on.
      struct ForgetWindow {
        // `forget` is declared after `window`, so it is destroyed first. A signal during the
        // window's destruction then finds no window.
        ~ForgetWindow() { quit.window = nullptr; }
      } forget;
      // Applies a quit signal that arrived during startup.
      if (quit.requested)
        window.Quit();

      host.StartTimer();
      // Skipped when Quit has already closed the window.
      if (window.IsOpen())
        gtk_main();
      host.StopTimer();
      // Removed because `presenter` lives on this stack frame and goes away when the block ends.
      if (present)
        g_source_remove(present);
      if (core) {
        core->SetEditorPlatform({});
        host.SetMksPortHandlers({}, {});
      }
      // Exit code 3 when a screenshot was asked for and the PNG was not written.
      if (!line.screenshotPath.empty() && !window.ScreenshotWritten())
        exitCode = 3;
    }
    return exitCode;
  } catch (const std::exception& e) {
    // Covers every throw from set-up onwards, including MakeAppPlug and the window's construction;
    // the program exits with 1.
    log.Log("Standalone: set-up FAILED: %s", e.what());
    std::fprintf(stderr, "Corvel-9: set-up failed: %s\n", e.what());
    return 1;
  } catch (...) {
    log.Log("Standalone: set-up FAILED (unknown exception)");
    std::fprintf(stderr, "Corvel-9: set-up failed\n");
    return 1;
  }
}

} // namespace cv9
