// The window's picture as a PNG file: 8-bit RGBA, fully opaque, top row first. A file counts as
// written only when every byte reached it and it closed without an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/web/WebKitWebView.h"

namespace cv9 {

// B, G, R, A pixels (the view's snapshot) as PNG bytes with R and B swapped and alpha 255. False
// for an empty or malformed picture.
bool EncodeSnapshotPng(const iplug::WebViewSnapshot& snapshot, std::vector<std::uint8_t>& png);

// Whether one colour (alpha left out) covers at least kOneColourShare of the picture, or it has no
// pixels: a page that has not painted yet (its splash, a blank view), not an editor.
inline constexpr double kOneColourShare = 0.99;
bool SnapshotIsOneColour(const iplug::WebViewSnapshot& snapshot);

// Replaces the file with the bytes; false (with `error`) when any part failed.
bool WritePngFile(const std::string& path, const std::vector<std::uint8_t>& png, std::string& error);

} // namespace cv9
