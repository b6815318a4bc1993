// A small X11 host for the bundles' editor: a real X window on the test's own X server, a frame
// that resizes that window when the plug-in asks (as a host does), on the test host's real-time
// run loop.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/framework/vst3/Vst3TestHost.h"

// Xlib stays out of the tests themselves (its macros clash with GoogleTest's names).
struct _XDisplay;

namespace cv9::test {

using XDisplay = _XDisplay;
using XWindow = unsigned long;

using iplug::test::PollRunLoop;

// The host's frame: records the plug-in's resize requests and carries them out on the window.
class X11Frame final : public Steinberg::IPlugFrame {
public:
  X11Frame(XDisplay* display, XWindow window, PollRunLoop* runLoop)
      : mDisplay(display), mWindow(window), mRunLoop(runLoop)
  {}
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

  std::vector<std::pair<int, int>> requests;

private:
  XDisplay* mDisplay;
  XWindow mWindow;
  PollRunLoop* mRunLoop;
};

// A top-level window of the given size, mapped.
XWindow CreateHostWindow(XDisplay* display, int width, int height);
XDisplay* OpenDisplay();
void CloseDisplay(XDisplay* display);
void ResizeHostWindow(XDisplay* display, XWindow window, int width, int height);
void DestroyHostWindow(XDisplay* display, XWindow window);
// The real size of the window's only child (what an editor embedded in it shows); false when it
// has none or more than one.
bool EmbeddedWindowSize(XDisplay* display, XWindow window, int& width, int& height);
// The root window's X resources (what xrdb writes); "" removes them.
void SetXResources(XDisplay* display, const std::string& resources);
// The share of the window's pixels within 10 of one of the colours (0xRRGGBB).
double ColourShare(XDisplay* display, XWindow window, const std::vector<unsigned long>& colours);
// The processes whose parent is this process, with their state letter ('Z' for a zombie).
std::vector<std::pair<int, char>> ChildProcesses();
// The processes whose parent is `parent` and whose name (as /proc shows it, at most 15 characters)
// starts with the text.
std::set<int> ChildProcessesNamed(int parent, const std::string& prefix);
// Whether the process runs (exists and is no zombie).
bool ProcessLives(int pid);
// Whether this process has mapped a library whose file name contains the text.
bool MapsLibrary(const std::string& text);

} // namespace cv9::test
