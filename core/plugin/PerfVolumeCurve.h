// The gain of the performance volume (controller 7): a 19-point table over the controller travel.
#pragma once

namespace cv9 {

// u is the controller position 0..127 (fractions allowed); the gain is 0..1.
double PerfVolumeCurve(double u);

} // namespace cv9
