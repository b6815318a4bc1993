// The build-time configuration of each edition (instrument and effect-only), shared by every
// format, and the texts the plug-in logs about itself.
#pragma once

#include "framework/plugin/Config.h"

namespace cv9 {

inline constexpr int kPluginVersion = 0x00010017;
inline constexpr const char* kPluginVersionText = "1.0.23";
inline constexpr int kMaxJSStringLength = 262144;

// The framework configuration of the instrument (fxEdition false) or the effect-only edition.
iplug::Config MakeCorvel9Config(bool fxEdition);

} // namespace cv9
