// What the two VST3 bundles register with hosts: the factory and class identity of the instrument
// and of the effect-only edition. Hosts store these values in projects and plug-in caches, so
// they never change between builds.
#pragma once

#include "framework/vst3/Vst3ModuleDescription.h"

namespace cv9 {

// The maker's web address; the page links to the same address.
inline constexpr const char* kMakerUrl = "https://veltrane.example";

iplug::Vst3ModuleDescription MakeVst3ModuleDescription(bool fxEdition);

} // namespace cv9
