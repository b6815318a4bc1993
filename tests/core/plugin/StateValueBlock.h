// The plug-in's state chunk starts with its value block (every state value as 8 bytes); the texts
// follow it (bank, MIDI port names, the settings document).
#pragma once

#include <cstddef>

namespace cv9::test {

constexpr std::size_t kStateValueBlockBytes = 8 * 362;

} // namespace cv9::test
