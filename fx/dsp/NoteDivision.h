// The twelve tempo divisions shared by the delay's synced time and the arpeggiator's rate,
// as quarter-note beats: "1/64" ... "1/2".
#pragma once

namespace cv9::dsp {

inline constexpr int kNoteDivisionCount = 12;
inline constexpr double kNoteDivisionBeats[kNoteDivisionCount] = {
    0.0625, 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.375, 0.5, 2.0 / 3.0, 0.75, 1.0, 1.5, 2.0,
};

} // namespace cv9::dsp
