// The descriptor table: plain range, default and mapping of every parameter, and the conversion of a
// normalized value into the plain value the engines use. Framework-free.
#pragma once

#include "params/ParamCurves.h"
#include "params/ParamIndex.h"

#include <cstdint>

namespace cv9 {

struct ParamDescriptor {
  double min = 0.0;          // plain value at normalized 0
  double max = 0.0;          // plain value at normalized 1
  double defaultValue = 0.0; // plain default
  double exponent = 0.0;     // power-law exponent of the linear mapping
  bool stepped = false;      // plain values 0 .. stepCount - 1 only
  std::int32_t stepCount = 0;
  bool exponential = false;     // min * (max / min) ^ n
  ParamCurveFn curve = nullptr; // takes precedence over exponent and exponential
};

// The table is constant data, complete before any code runs; this stays the documented first step of
// plug-in construction and may be called any number of times from any thread.
void InitParamDescriptors();

// The descriptor of a parameter; an all-zero descriptor for an index outside 0..377.
const ParamDescriptor& GetParamDescriptor(std::int32_t index);

// Plain value of a parameter for a normalized value (clamped to 0..1); 0.0 for an index outside
// 0..377. Stepped parameters round (stepCount - 1) * n half away from zero.
double ParamNormalizedToValue(std::int32_t index, double normalized);

// The normalized value whose plain value is the descriptor's default (for setting the engines up
// without the plug-in's parameters: tests and benchmarks).
double ParamDefaultNormalized(std::int32_t index);

} // namespace cv9
