// The value getters the MKS-80 message builders read the plug-in through: the current normalized
// value of a parameter (its plain value constrained to its range and step, through its shape,
// clamped to 0..1).
#pragma once

namespace cv9 {
class Corvel9Core;
} // namespace cv9

namespace cv9::mks {

// Context of the tone getter: the builders always ask for upper-tone indexes.
struct ToneGetterContext {
  const Corvel9Core* plug;
  bool lower; // read the lower tone (index + 49)
};

// context: const Corvel9Core*.
double getParamValue(int paramIndex, const void* context);
double getPatchParamValue(int paramIndex, const void* context);
// context: const ToneGetterContext*.
double getToneParamValue(int paramIndex, const void* context);

} // namespace cv9::mks
