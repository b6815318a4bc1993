// Level measurements of rendered audio for tests: absolute peak and root mean square.
#pragma once

#include <span>

#include "framework/plugin/IPlugProcessor.h"

namespace iplug::test {

// Largest absolute sample; NaN when any sample is NaN; 0 for no samples.
double Peak(std::span<const sample> samples);

// Root mean square (NaN when any sample is NaN); 0 for no samples.
double Rms(std::span<const sample> samples);

} // namespace iplug::test
