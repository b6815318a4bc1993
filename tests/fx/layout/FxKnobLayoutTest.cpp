// The knob layout lookup: which slot value the k-th shown knob of each effect type edits.
#include "fx/layout/FxKnobLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using cv9::dsp::FxKnobParamOffset;

struct LookupCase {
  int type;
  double p0;
  int position;
  int expected;
};

TEST(FxKnobLayout, ShownKnobPositionToSlotValue)
{
  const LookupCase cases[] = {
      // Delay, Mode = Sync: 0, 1, 3, 4, 5, 6, 7; position 2 is "Stereo".
      {4, 0.0, 0, 0},
      {4, 0.0, 1, 1},
      {4, 0.0, 2, 3},
      {4, 0.0, 6, 7},
      {4, 0.0, 7, -1},
      // Delay, Mode = Free: 0, 2, 3, ...
      {4, 1.0, 1, 2},
      {4, 1.0, 2, 3},
      {4, 1.0, 6, 7},
      {4, 1.0, 7, -1},
      // 0.49 still rounds to Sync, 0.5 rounds half away from zero to Free.
      {4, 0.49, 1, 1},
      {4, 0.5, 1, 2},
      // A Mode value outside 0..1 is clamped to the entries.
      {4, 7.0, 1, 2},
      {4, -3.0, 1, 1},
      // Compressor: Mode first, Knee fourth.
      {8, 0.0, 0, 5},
      {8, 0.0, 1, 0},
      {8, 0.0, 3, 6},
      {8, 0.0, 6, 4},
      {8, 0.0, 7, -1},
      // DigitalChorus: Voices and Detune before Width.
      {3, 0.0, 2, 5},
      {3, 0.0, 3, 6},
      {3, 0.0, 4, 2},
      {3, 0.0, 6, 4},
      {3, 0.0, 7, -1},
      // Off, reserved and unknown types, and positions past the shown knobs.
      {0, 0.0, 0, -1},
      {13, 0.0, 0, -1},
      {15, 0.0, 0, -1},
      {-1, 0.0, 0, -1},
      {1, 0.0, 3, 3},
      {1, 0.0, 4, -1},
      {2, 0.0, 1, 1},
      {2, 0.0, 2, -1},
      {7, 0.0, 5, 5},
      {7, 0.0, 6, -1},
      {9, 0.0, 4, -1},
      {12, 0.0, 5, 5},
      {12, 0.0, 6, -1},
      {5, 0.0, 7, 7},
      {6, 0.0, 7, 7},
      {10, 0.0, 7, 7},
      {11, 0.0, 7, 7},
      {11, 0.0, 8, -1},
      {4, 0.0, -1, -1},
  };
  for (const auto& c : cases) {
    const std::array<double, 8> values = {c.p0, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3};
    EXPECT_EQ(FxKnobParamOffset(c.type, values, c.position), c.expected)
        << "type " << c.type << ", p0 " << c.p0 << ", position " << c.position;
  }
}

// The knob counts each effect type shows, and that no knob edits the same value twice.
TEST(FxKnobLayout, RowsShowEachValueOnce)
{
  const int counts[] = {0, 4, 2, 7, 8, 8, 8, 6, 7, 4, 8, 8, 6};
  for (int type = 0; type < cv9::dsp::kNumFxLayoutTypes; ++type) {
    const auto& row = cv9::dsp::FxKnobLayout[static_cast<std::size_t>(type)];
    EXPECT_EQ(row.knobCount, counts[type]) << type;
    std::vector<bool> seen(8, false);
    for (int i = 0; i < row.knobCount; ++i) {
      const int offset = row.knobs[static_cast<std::size_t>(i)].offset;
      EXPECT_FALSE(seen[static_cast<std::size_t>(offset)]) << "type " << type << " offset " << offset;
      seen[static_cast<std::size_t>(offset)] = true;
    }
    for (int i = row.knobCount; i < cv9::dsp::kMaxFxKnobs; ++i) {
      const auto& unused = row.knobs[static_cast<std::size_t>(i)];
      EXPECT_EQ(unused.offset, 0);
      EXPECT_EQ(unused.visibleWhen.paramOffset, -1);
    }
  }
}

} // namespace
