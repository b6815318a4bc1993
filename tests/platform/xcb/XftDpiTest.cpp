// The desktop scale from the X resources text, as xrdb writes it to the root window.
#include <gtest/gtest.h>

#include "platform/xcb/XcbWindowSystem.h"

namespace cv9::platform {
namespace {

TEST(XftDpiFromResources, ReadsTheValueOrNothing)
{
  struct Case {
    const char* resources;
    double dpi;
  };
  const Case cases[] = {
      {"Xft.dpi:\t144\n", 144.0},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120.0},
      {"Xft.dpi: 96", 96.0},          // no final line feed
      {"Xft.dpi:\t168.5\r\n", 168.5}, // a fraction, CR LF
      {"", 0.0},
      {"Xft.antialias:\t1\n", 0.0},
      {"xft.dpi:\t144\n", 0.0},    // names are case-sensitive
      {"*Xft.dpi:\t144\n", 0.0},   // a pattern, not the resource itself
      {"Xft.dpi:\t144dpi\n", 0.0}, // not a number
      {"Xft.dpi:\t\n", 0.0},
      {"Xft.dpi:\t-96\n", 0.0},
      {"Xft.dpi:\t0\n", 0.0},
      {"Xft.dpi:\t1e300\n", 0.0},
      {"Xft.dpi:\tnan\n", 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(XftDpiFromResources(c.resources), c.dpi) << '"' << c.resources << '"';
}

TEST(XcbWindowSystem, AnUnknownWindowHasNoSizeAndScaleOne)
{
  XcbWindowSystem windows;
  int w = -1, h = -1;
  EXPECT_FALSE(windows.ClientSize(nullptr, w, h));
  EXPECT_EQ(windows.DpiScale(nullptr), 1.0);
}

} // namespace
} // namespace cv9::platform
