// The three descriptions of the instrument the standalone program writes on request: the parameter
// schema, the value curves and the effect knob layout. The page's build takes its fixtures from them.
#pragma once

#include "framework/params/IParam.h"

#include <functional>
#include <optional>
#include <string>

namespace cv9 {

// The declared parameter object of an index (0..377).
using ConstParamRef = std::function<const iplug::IParam&(int index)>;

// "[", one line per parameter (its framework JSON plus "default_normalized"), "]".
std::string MakeSchemaDump(const ConstParamRef& param);
// The 21 plain values at k / 20 of every parameter, numbers as "%.17g".
std::string MakeCurvesDump(const ConstParamRef& param);
// The knob layout table as JSON with sorted keys, indented by 2.
std::string MakeFxLayoutDump();

// Reads "CV9_DUMP_SCHEMA_PATH", "CV9_DUMP_CURVES_PATH" and "CV9_DUMP_FX_LAYOUT_PATH". Nothing set: no
// value, and the caller goes on. Otherwise writes each requested file in that order, and returns the
// exit code for the process: 0, or 1 when a requested file could not be written (logged and printed
// on stderr; the other files are still written and written files stay).
std::optional<int> WriteRequestedDumps(const ConstParamRef& param);

} // namespace cv9
