// The 378 parameters declared once for the model's tests.
#pragma once

#include "framework/params/IParam.h"

#include <array>

namespace cv9::test {

const std::array<iplug::IParam, 378>& DeclaredParams();
const iplug::IParam& DeclaredParam(int index);

} // namespace cv9::test
