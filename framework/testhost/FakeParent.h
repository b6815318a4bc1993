// The window a headless host opens the editor in: its client size in physical pixels, its display
// scale (1 = 96 dpi), the frame around the client area, and the largest client area the screen
// allows (0: no limit).
#pragma once

namespace iplug::test {

struct FakeParent {
  int width = 0;
  int height = 0;
  double dpi = 1.0;
  int frameWidth = 0;
  int frameHeight = 0;
  int maxClientWidth = 0;
  int maxClientHeight = 0;
};

} // namespace iplug::test
