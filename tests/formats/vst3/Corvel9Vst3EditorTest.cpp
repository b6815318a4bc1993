// The bundles' editor in our own X11 host on the test's own X server: the view, the editor
// process with the real page in the host's window, the page's facilities through that process,
// the corrections on a scaled desktop (first attachment and reopening), ticks and the connection
// on the host's run loop, and that nothing of GTK and no child stays behind.
#include <signal.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/formats/vst3/Corvel9Vst3TestSupport.h"
#include "tests/formats/vst3/X11TestHost.h"

namespace cv9::test {
namespace {

using namespace Steinberg;

struct Edition {
  const char* name;
  std::string (*binary)();
  int width, height;             // a fresh instance's editor size
  int scaledWidth, scaledHeight; // the first attachment's request at 150 %
  bool resizable;
  bool drivenPage; // the page driver runs the instrument's page's facilities in the editor process
};

const Edition kEditions[] = {
    {"instrument", &InstrumentBinary, 1180, 760, 1770, 1140, true, true},
    {"effect-only", &FxBinary, 900, 200, 1350, 300, false, false},
};

// What the page driver copies through the plug-in to the X clipboard.
const char* const kDriverClipboardText = "Corvel-9 clipboard \xC3\xBC \xE2\x99\xAA";
const char* const kMidiMap = R"({"assignments":[{"cc":74,"paramIdx":29}],"format":"com.corvel9.midi-map",)"
                             R"("kind":"midi-map","version":1})";

// The CLIPBOARD selection as another X client reads it.
std::string ReadXClipboard()
{
  std::string text;
  if (FILE* p = ::popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      text.append(buffer, n);
    ::pclose(p);
  }
  return text;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file)
{
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string ReadLog(const std::filesystem::path& file)
{
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The page's background and panel colours.
const std::vector<unsigned long> kPageColours = {0x606F77, 0x252525};
// The page shows within 30 s on a quiet machine; a loaded 2-core CI machine starting a web process
// gets more before the test calls it a failure.
constexpr int kPageTimeoutMs = 90000;
// WebKit's web process, as /proc names it.
constexpr const char* kWebProcessName = "WebKitWebProces";

class Corvel9Vst3Editor : public ::testing::TestWithParam<Edition> {
protected:
  void SetUp() override
  {
    display = OpenDisplay();
    ASSERT_NE(display, nullptr) << "needs the test's X server";
    SetXResources(display, "");
  }
  void TearDown() override
  {
    // Everything of the case has been released: a host can unload the module now. (Code of ours
    // that leaves a thread-local object with a destructor on a host's thread keeps it loaded for
    // as long as that thread lives; the C library counts such destructors against the module.)
    EXPECT_FALSE(MapsLibrary(GetParam().binary())) << "the module stays loaded after the host unloaded it";
    if (display) {
      SetXResources(display, "");
      CloseDisplay(display);
    }
  }

  struct Hosted {
    explicit Hosted(const std::string& binary) : bundle(binary), context(nullptr), plug(bundle, &context) {}
    iplug::test::TestSandbox sandbox;
    iplug::test::LoadedBundle bundle;
    iplug::test::TestHostContext context;
    iplug::test::PluginInstance plug;
  };

  IPlugView* CreateView(Hosted& h) { return h.plug.Controller()->createView(Vst::ViewType::kEditor); }
  static ViewRect Size(IPlugView* view)
  {
    ViewRect r;
    view->getSize(&r);
    return r;
  }

  XDisplay* display = nullptr;
};

TEST_P(Corvel9Vst3Editor, ThePageShowsInTheHostsWindowThroughTheEditorProcess)
{
  const Edition& e = GetParam();
  Hosted h(e.binary());
  ASSERT_TRUE(h.plug.Ok());
  EXPECT_EQ(h.plug.Controller()->createView("other"), nullptr);
  IPlugView* view = CreateView(h);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  ViewRect size = Size(view);
  EXPECT_EQ(size.getWidth(), e.width);
  EXPECT_EQ(size.getHeight(), e.height);

  // The page driver goes into the editor process with the environment the plug-in passes on.
  const std::filesystem::path report = h.sandbox.Temp() / "driver-report";
  const std::filesystem::path map = h.sandbox.Temp() / "Live Keys.cvm";
  if (e.drivenPage) {
    std::ofstream(map) << kMidiMap;
    ::setenv("GTK_MODULES", CV9_PAGE_DRIVER_MODULE, 1);
    ::setenv("CV9_PAGE_DRIVER_REPORT", report.c_str(), 1);
    ::setenv("CV9_PAGE_DRIVER_MAP", map.c_str(), 1);
    ::setenv("CV9_EDITOR_TEST_DIALOG_ANSWER", map.c_str(), 1);
  }

  const XWindow window = CreateHostWindow(display, e.width, e.height);
  PollRunLoop runLoop;
  X11Frame frame(display, window, &runLoop);
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(runLoop.Timers(), 1u) << "the ticks run on the frame's run loop";
  EXPECT_EQ(runLoop.Handlers(), 1u) << "and the editor connection is watched there";
  ASSERT_EQ(ChildProcesses().size(), 1u) << "one editor process";

  const auto start = std::chrono::steady_clock::now();
  const bool shown = runLoop.RunUntil([&] { return ColourShare(display, window, kPageColours) > 0.3; }, kPageTimeoutMs);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() / 1000.0;
  std::printf("%s: the page covered the window after %.1f s\n", e.name, seconds);
  EXPECT_TRUE(shown) << "page colours on " << ColourShare(display, window, kPageColours) * 100 << " %";
  EXPECT_TRUE(frame.requests.empty()) << "no correction at scale 1";

  if (e.drivenPage) {
    // The page's facilities through the editor process: its copy reaches the X clipboard and its
    // paste reads it back; its "load" opens a file dialog that the process's test-only option
    // answers, and a parameter change posted while that dialog is open is handled after it and
    // reaches the host.
    const auto finished = [&] {
      const auto lines = ReadLines(report);
      return Contains(lines, "done") ||
             std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("stuck"); });
    };
    EXPECT_TRUE(runLoop.RunUntil(finished, kPageTimeoutMs));
    const auto lines = ReadLines(report);
    for (const auto& line : lines)
      std::printf("driver: %s\n", line.c_str());
    EXPECT_TRUE(Contains(lines, "done"));
    EXPECT_EQ(ReadXClipboard(), kDriverClipboardText) << "another X client reads the plug-in's copy";
    EXPECT_TRUE(Contains(lines, std::string("clipboard read ") + kDriverClipboardText));
    const auto reply =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("dialog reply "); });
    ASSERT_NE(reply, lines.end()) << "the dialog's answer reached the page";
    EXPECT_NE(reply->find(R"("status":"ok")"), std::string::npos) << *reply;
    EXPECT_NE(reply->find(map.string()), std::string::npos) << "the path the editor process answered";
    const auto calls = h.plug.Handler().Take();
    const auto begin = std::find(calls.begin(), calls.end(), "begin(0)");
    ASSERT_NE(begin, calls.end()) << "the page's parameter change reached the host";
    ASSERT_LT(begin + 2, calls.end());
    EXPECT_TRUE(begin[1].starts_with("perform(0,")) << begin[1];
    EXPECT_EQ(begin[2], "end(0)");
  }

  // About 50 ticks a second on the host's run loop: counted over one second. The loop fires a
  // timer late when the machine is busy (never early, never twice for one period), so the lower
  // bound is wide; the upper one allows a call at both ends of the second and one that was due
  // just as the second ended.
  const long before = runLoop.TimerCalls();
  runLoop.RunFor(1000);
  const long ticks = runLoop.TimerCalls() - before;
  std::printf("%s: %ld ticks in 1 s\n", e.name, ticks);
  EXPECT_GE(ticks, 25);
  EXPECT_LE(ticks, 52);

  if (e.resizable) {
    // The host resizes its window: getSize follows after the next poll.
    ResizeHostWindow(display, window, 1300, 820);
    ViewRect r(0, 0, 1300, 820);
    view->onSize(&r);
    EXPECT_TRUE(runLoop.RunUntil([&] { return Size(view).getWidth() == 1300 && Size(view).getHeight() == 820; }, 2000));

    // Growing and shrinking in a row, slowly (each resize settles first) and quickly (a resize
    // every 20 ms): the embedded editor window ends at the host's size every time, also when a
    // resize overtook the one before.
    const auto embeddedIs = [&](int w, int h) {
      int ew = 0, eh = 0;
      return EmbeddedWindowSize(display, window, ew, eh) && ew == w && eh == h;
    };
    for (const int pauseMs : {-1, 20}) {
      int missed = 0;
      for (int i = 0; i < 20; ++i) {
        const int w = i % 2 ? e.width + 40 + 7 * i : e.width - 30 + 3 * i;
        const int h = i % 2 ? e.height + 30 + 5 * i : e.height - 20 + 2 * i;
        ResizeHostWindow(display, window, w, h);
        ViewRect next(0, 0, w, h);
        view->onSize(&next);
        if (pauseMs < 0)
          missed += !runLoop.RunUntil([&] { return embeddedIs(w, h); }, 3000);
        else
          runLoop.RunFor(pauseMs);
      }
      const int lastW = e.width + 40 + 7 * 19, lastH = e.height + 30 + 5 * 19;
      missed += !runLoop.RunUntil([&] { return embeddedIs(lastW, lastH); }, 3000);
      EXPECT_EQ(missed, 0) << (pauseMs < 0 ? "slow" : "quick") << " resizes the editor window did not follow";
    }
  }

  EXPECT_FALSE(MapsLibrary("libgtk-3")) << "GTK stays in the editor process";
  EXPECT_FALSE(MapsLibrary("libwebkit2gtk"));

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(runLoop.Handlers(), 0u);
  EXPECT_EQ(runLoop.Timers(), 0u);
  view->setFrame(nullptr);
  EXPECT_EQ(view->release(), 0u);
  EXPECT_TRUE(ChildProcesses().empty()) << "the editor process is stopped and reaped";
  DestroyHostWindow(display, window);
}

// Every close ends the editor's web process with it, also when the editor process was killed: a
// web process left to find its editor gone may abort itself, and a desktop that collects crash
// reports shows one for it. Gone means gone by the time the view has closed, give or take the
// moment a signal takes: a web process that ends by itself takes longer.
TEST_P(Corvel9Vst3Editor, ClosingTheEditorLeavesNoWebProcessBehind)
{
  constexpr int kOpenings = 10;
  constexpr int kKillEvery = 5; // every fifth editor is killed before the view closes
  constexpr int kGoneWithinMs = 100;
  const Edition& e = GetParam();
  Hosted h(e.binary());
  ASSERT_TRUE(h.plug.Ok());
  const XWindow window = CreateHostWindow(display, e.width, e.height);
  PollRunLoop runLoop;
  X11Frame frame(display, window, &runLoop);
  int lingering = 0;
  for (int i = 1; i <= kOpenings; ++i) {
    IPlugView* view = CreateView(h);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID), kResultOk);
    const auto children = ChildProcesses();
    ASSERT_EQ(children.size(), 1u) << "one editor process";
    const int editor = children.front().first;
    std::set<int> web;
    ASSERT_TRUE(runLoop.RunUntil(
        [&] {
          web = ChildProcessesNamed(editor, kWebProcessName);
          return !web.empty();
        },
        kPageTimeoutMs))
        << "opening " << i;
    if (i % kKillEvery == 0) {
      ::kill(editor, SIGKILL);
      // The ticks find it gone.
      runLoop.RunFor(200);
    }
    EXPECT_EQ(view->removed(), kResultOk);
    view->setFrame(nullptr);
    view->release();
    const auto alive = [&] { return std::count_if(web.begin(), web.end(), &ProcessLives); };
    if (!runLoop.RunUntil([&] { return alive() == 0; }, kGoneWithinMs)) {
      ++lingering;
      std::printf("%s: opening %d left %ld web processes\n", e.name, i, static_cast<long>(alive()));
    }
  }
  EXPECT_EQ(lingering, 0);
  EXPECT_TRUE(ChildProcesses().empty());
  DestroyHostWindow(display, window);
}

TEST_P(Corvel9Vst3Editor, OnAScaledDesktopTheFirstAttachmentAsksForTheScaledSize)
{
  const Edition& e = GetParam();
  SetXResources(display, "Xft.dpi:\t144\n");
  Hosted h(e.binary());
  ASSERT_TRUE(h.plug.Ok());
  IPlugView* view = CreateView(h);
  ASSERT_NE(view, nullptr);
  const XWindow window = CreateHostWindow(display, e.width, e.height);
  PollRunLoop runLoop;
  X11Frame frame(display, window, &runLoop);
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_TRUE(runLoop.RunUntil([&] { return !frame.requests.empty(); }, 5000));
  ASSERT_FALSE(frame.requests.empty());
  EXPECT_EQ(frame.requests.front(), std::make_pair(e.scaledWidth, e.scaledHeight));

  // The page measures logical pixels in the corrected window (the push's viewport probe, logged
  // as the script's JSON value: the quotes inside come escaped).
  const auto probe = [&] {
    const std::string text = ReadLog(h.sandbox.Temp() / "corvel9.log");
    const std::size_t at = text.find("Viewport: ");
    std::string line = at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    std::erase(line, '\\');
    return line;
  };
  EXPECT_TRUE(runLoop.RunUntil([&] { return !probe().empty(); }, kPageTimeoutMs));
  const std::string viewport = probe();
  EXPECT_NE(viewport.find("\"iw\":" + std::to_string(e.width) + ","), std::string::npos) << viewport;
  EXPECT_NE(viewport.find("\"ih\":" + std::to_string(e.height) + ","), std::string::npos) << viewport;

  // The editor process dies while attached: the host and the plug-in go on.
  const auto children = ChildProcesses();
  ASSERT_EQ(children.size(), 1u);
  ::kill(children[0].first, SIGKILL);
  // A process with a web view's memory takes a moment to end on a busy machine.
  EXPECT_TRUE(runLoop.RunUntil([&] { return runLoop.Handlers() == 0; }, 10000))
      << "the ended connection is no longer watched";
  EXPECT_EQ(Size(view).getWidth(), e.scaledWidth);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(ChildProcesses().empty()) << "reaped";

  // Attached again to a window the host reopens at the unscaled size: a new editor process, and
  // the reopen correction asks for the kept logical size at the desktop's scale.
  frame.requests.clear();
  ResizeHostWindow(display, window, e.width, e.height);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(ChildProcesses().size(), 1u);
  EXPECT_EQ(runLoop.Handlers(), 1u);
  EXPECT_TRUE(runLoop.RunUntil([&] { return !frame.requests.empty(); }, 5000));
  EXPECT_EQ(frame.requests, (std::vector<std::pair<int, int>>{{e.scaledWidth, e.scaledHeight}}));
  EXPECT_TRUE(runLoop.RunUntil([&] { return Size(view).getWidth() == e.scaledWidth; }, 5000));
  EXPECT_EQ(view->removed(), kResultOk);
  view->setFrame(nullptr);
  view->release();
  EXPECT_TRUE(ChildProcesses().empty()) << "reaped";
  DestroyHostWindow(display, window);
}

INSTANTIATE_TEST_SUITE_P(Bundles, Corvel9Vst3Editor, ::testing::ValuesIn(kEditions),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return std::string(info.param.name) == "instrument" ? "Instrument" : "EffectOnly";
                         });

} // namespace
} // namespace cv9::test
