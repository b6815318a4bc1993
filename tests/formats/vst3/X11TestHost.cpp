// The X11 test host.
#include "tests/formats/vst3/X11TestHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cv9::test {

using namespace Steinberg;

// A run-loop request is handed to mRunLoop when one was given, so a view can find the host's run
// loop through its frame. FUnknown and IPlugFrame are answered by the frame itself; anything else
// clears obj.
tresult PLUGIN_API X11Frame::queryInterface(const TUID iid, void** obj)
{
  if (mRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
    return mRunLoop->queryInterface(iid, obj);
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// The requested size is logged in requests, the host window is resized and synced, and only then
// does the view learn its new size through onSize.
tresult PLUGIN_API X11Frame::resizeView(IPlugView* view, ViewRect* newSize)
{
  requests.emplace_back(newSize->getWidth(), newSize->getHeight());
  ResizeHostWindow(mDisplay, mWindow, newSize->getWidth(), newSize->getHeight());
  view->onSize(newSize);
  return kResultTrue;
}

// Creates a border-less top-level window at 0,0 on the default screen. XSync waits until the
// server has mapped it, so a view can be embedded at once.
Window CreateHostWindow(Display* display, int width, int height)
{
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, BlackPixel(display, screen), WhitePixel(display, screen));
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}

XDisplay* OpenDisplay() { return XOpenDisplay(nullptr); }

void CloseDisplay(XDisplay* display) { XCloseDisplay(display); }

void ResizeHostWindow(XDisplay* display, XWindow window, int width, int height)
{
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, False);
}

void DestroyHostWindow(XDisplay* display, XWindow window)
{
  XDestroyWindow(display, window);
  XSync(display, False);
}

// Succeeds only when the host window has exactly one child, taken to be the embedded view. Its
// geometry gives the size. The child list is freed before the child's id is used. False when the
// tree query fails, when there are zero or several children, or when the geometry query fails.
bool EmbeddedWindowSize(XDisplay* display, XWindow window, int& width, int& height)
{
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    return false;
  const Window child = count == 1 ? children[0] : 0;
  if (children)
    XFree(children);
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (!child || !XGetGeometry(display, child, &root, &x, &y, &w, &h, &border, &depth))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Replaces the root window's RESOURCE_MANAGER property, from which Xlib clients read their
// resource database, as 8-bit text. An empty string deletes the property instead.
void SetXResources(Display* display, const std::string& resources)
{
  const Window root = DefaultRootWindow(display);
  if (resources.empty())
    XDeleteProperty(display, root, XA_RESOURCE_MANAGER);
  else
    XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(display, False);
}

// Gives the share of sampled pixels within 10 of any listed colour in each of the bytes at shifts
// 16, 8 and 0. A 100×100 window samples 25×25 = 625 pixels, so 125 matches give 0.2. Returns 0 for
// an unreadable or empty window.
double ColourShare(Display* display, Window window, const std::vector<unsigned long>& colours)
{
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
    return 0.0;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image)
    return 0.0;
  long matching = 0;
  // Every 4th pixel in both directions is plenty for a share.
  long counted = 0;
  for (int y = 0; y < attributes.height; y += 4)
    for (int x = 0; x < attributes.width; x += 4) {
      const unsigned long p = XGetPixel(image, x, y);
      ++counted;
      for (const unsigned long c : colours) {
        const auto near = [&](int shift) {
          return std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF)) <= 10;
        };
        if (near(16) && near(8) && near(0)) {
          ++matching;
          break;
        }
      }
    }
  XDestroyImage(image);
  return counted ? static_cast<double>(matching) / static_cast<double>(counted) : 0.0;
}

namespace {

// The name, state and parent of a process from /proc/<pid>/stat ("pid (name) state ppid ...": the
// name may hold spaces and parentheses, the last ')' ends it). False when it is gone.
bool ReadProcessStat(int pid, std::string& name, char& state, int& ppid)
{
  // A process that is gone yields empty text, so no '(' is found. With "7 (a) b) S 1", rfind keeps
  // the name "a) b" and reads state 'S' and parent 1.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open)
    return false;
  name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  return static_cast<bool>(rest >> state >> ppid);
}

} // namespace

// Non-numeric /proc entries give atoi 0 and are skipped. The prefix is compared with the process's
// short name from stat.
std::set<int> ChildProcessesNamed(int parent, const std::string& prefix)
{
  std::set<int> found;
  DIR* proc = ::opendir("/proc");
  if (!proc)
    return found;
  while (dirent* entry = ::readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    std::string name;
    char state = 0;
    int ppid = 0;
    if (pid > 0 && ReadProcessStat(pid, name, state, ppid) && ppid == parent && name.starts_with(prefix))
      found.insert(pid);
  }
  ::closedir(proc);
  return found;
}

bool ProcessLives(int pid)
{
  std::string name;
  char state = 0;
  int ppid = 0;
  // A zombie ('Z') has exited and only waits to be reaped, so it counts as not living.
  return ReadProcessStat(pid, name, state, ppid) && state != 'Z';
}

// Lists this process's direct children with their state letters. Entries whose stat text has no
// ')' are skipped; if parsing fails, ppid stays 0 and never matches this process's pid.
std::vector<std::pair<int, char>> ChildProcesses()
{
  std::vector<std::pair<int, char>> children;
  DIR* proc = ::opendir("/proc");
  if (!proc)
    return children;
  const int self = ::getpid();
  while (dirent* entry = ::readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0)
      continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold spaces and parentheses; the last ')' ends it.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == self)
      children.emplace_back(pid, state);
  }
  ::closedir(proc);
  return children;
}

// True when any line of this process's memory map contains the text, for example a library path
// that is still mapped.
bool MapsLibrary(const std::string& text)
{
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

} // namespace cv9::test
