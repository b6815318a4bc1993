// Window geometry and the desktop scale through XCB.
#include "platform/xcb/XcbWindowSystem.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/CLocale.h"

namespace cv9::platform {

namespace {

// The X window id travels in the void* handle as an integer and is converted back through
// uintptr_t, never dereferenced.
xcb_window_t Xid(void* window) { return static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(window)); }

// Frees an XCB reply.
template <class Reply>
struct ReplyPtr {
  Reply* p = nullptr;
  // std::free of null does nothing, so a failed request with a null reply needs no check.
  ~ReplyPtr() { std::free(p); }
};

// DpiScale divides Xft.dpi by this, so 144 gives 144 / 96 = 1.5.
constexpr double kBaseDpi = 96.0;
// The resource text read at most (the property holds a few kilobytes on a desktop).
constexpr std::uint32_t kMaxResourceWords = 1 << 16;

} // namespace

XcbWindowSystem::~XcbWindowSystem()
{
  if (mConnection)
    xcb_disconnect(mConnection);
}

xcb_connection_t* XcbWindowSystem::Connection()
{
  // A failed connect is remembered, so later calls return null at once instead of trying again.
  if (mConnection || mFailed)
    return mConnection;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    // xcb_connect hands back a connection object even when it fails, and that object must still be
    // disconnected.
    xcb_disconnect(c);
    mFailed = true;
    return nullptr;
  }
  mConnection = c;
  return mConnection;
}

bool XcbWindowSystem::ClientSize(void* window, int& width, int& height)
{
  // A null window asks nothing of the server and reports failure, leaving width and height
  // unchanged.
  xcb_connection_t* c = window ? Connection() : nullptr;
  if (!c)
    return false;
  ReplyPtr<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, Xid(window)), nullptr)};
  if (!geometry.p)
    return false;
  width = geometry.p->width;
  height = geometry.p->height;
  return true;
}

// Answers the same geometry as ClientSize; frame decorations are not counted.
bool XcbWindowSystem::OuterSize(void* window, int& width, int& height) { return ClientSize(window, width, height); }

double XcbWindowSystem::DpiScale(void* window)
{
  xcb_connection_t* c = window ? Connection() : nullptr;
  if (!c)
    return 1.0;
  // The geometry is asked for only to learn the window's root, whose RESOURCE_MANAGER property
  // holds the desktop's resources.
  ReplyPtr<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, Xid(window)), nullptr)};
  if (!geometry.p)
    return 1.0;
  // The length is counted in 32-bit words: 1 << 16 words reads at most 262144 bytes.
  ReplyPtr<xcb_get_property_reply_t> property{xcb_get_property_reply(
      c, xcb_get_property(c, 0, geometry.p->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kMaxResourceWords),
      nullptr)};
  // A missing property, or one not stored as 8-bit text, means the default scale 1.0.
  if (!property.p || property.p->format != 8)
    return 1.0;
  const auto* text = static_cast<const char*>(xcb_get_property_value(property.p));
  const int length = xcb_get_property_value_length(property.p);
  // A negative length is read as an empty text.
  const double dpi = XftDpiFromResources(std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
  return dpi > 0.0 ? dpi / kBaseDpi : 1.0;
}

double XftDpiFromResources(std::string_view resources)
{
  constexpr std::string_view kName = "Xft.dpi:";
  std::size_t start = 0;
  // Lines end at newline characters, and the name must begin a line exactly, with nothing before
  // it.
  while (start < resources.size()) {
    std::size_t end = resources.find('\n', start);
    if (end == std::string_view::npos)
      end = resources.size();
    const std::string_view line = resources.substr(start, end - start);
    // After a last line without a newline, start passes the end, which ends the loop.
    start = end + 1;
    if (line.substr(0, kName.size()) != kName)
      continue;
    const std::string value(line.substr(kName.size()));
    const char* rest = nullptr;
    // The first line with the name decides; a bad value there gives 0 without looking at later
    // lines.
    const double dpi = ParseDoubleC(value.c_str(), &rest);
    // Only white space may follow the number; a scale beyond reason is not taken either.
    const bool whole =
        rest != value.c_str() && std::string_view(rest).find_first_not_of(" \t\r") == std::string_view::npos;
    // For instance "Xft.dpi:96\r" gives 96, while "Xft.dpi:96x", "Xft.dpi:0" or a value with no
    // number give 0.
    return whole && dpi > 0.0 && dpi <= 10000.0 ? dpi : 0.0;
  }
  return 0.0;
}

} // namespace cv9::platform
