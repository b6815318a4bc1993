// Maps a host's self-reported name to its EHost number.
#pragma once

#include <string_view>

#include "framework/base/IPlugConstants.h"

namespace iplug {

// Case-insensitive: the first known host whose key text ("logic", "bitwig studio", "standalone")
// occurs in name; kHostUnknown otherwise.
EHost LookUpHost(std::string_view name);

} // namespace iplug
