// The parameter-description message that opens every page load: one compact JSON object
// {"id":"params","params":[...]} with, per parameter in index order, the members of IParam::GetJSON.
#pragma once

#include <span>
#include <string>

#include "framework/params/IParam.h"

namespace iplug {

// Compact UTF-8 JSON text; invalid UTF-8 in a name is replaced, never thrown.
std::string MakeParamDescriptionJson(std::span<const IParam> params);

} // namespace iplug
