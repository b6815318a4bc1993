// Window sizes between logical and physical pixels, computed in float as every window size of the
// editor is, so that the same size always gives the same pixels.
#pragma once

namespace cv9 {

// trunc(v x s + 0.5)
inline int ScaleRounded(int v, float s) { return static_cast<int>(static_cast<float>(v) * s + 0.5f); }
// trunc(v x s)
inline int ScaleTruncated(int v, float s) { return static_cast<int>(static_cast<float>(v) * s); }
// trunc(v / s): a physical size as logical pixels.
inline int Unscaled(int v, float s) { return static_cast<int>(static_cast<float>(v) / s); }

} // namespace cv9
