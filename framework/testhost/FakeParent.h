// The window a headless host opens the editor in: its client size and its display scale (1 = 96 dpi).
#pragma once

namespace iplug::test {

struct FakeParent {
  int width = 0;
  int height = 0;
  double dpi = 1.0;
};

} // namespace iplug::test
