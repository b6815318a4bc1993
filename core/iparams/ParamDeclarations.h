// Declares the 378 parameters to the framework: names, groups, labels, units, steps, flags, display
// texts and shapes, in the order the CC-map names need.
#pragma once

#include "framework/params/IParam.h"

#include <functional>
#include <string>
#include <string_view>

namespace cv9 {

// The framework's parameter object of an index (0..377), however the plug-in stores them.
using ParamRef = std::function<iplug::IParam&(int index)>;

// Declares every parameter through param(index). Continuous ranges and defaults come from the
// descriptor table.
void DeclareParams(const ParamRef& param);

// prefix + " " + name: the names and groups of the tone parameters ("Upper VCF Cutoff").
std::string MakeToneParamName(std::string_view prefix, std::string_view name);

} // namespace cv9
