// Inverse value curves: plain value -> normalized value, for the parameter shapes and for the
// voices, which place a value on a control's scale (sustain level, VCO2 fine, cutoff).
#pragma once

#include "params/BreakpointTables.h"

#include <limits>
#include <span>

namespace cv9 {

inline constexpr double kNoBound = std::numeric_limits<double>::infinity();

// v at or below lowerBound gives 0, at or above upperBound 1; otherwise the x of v on the segment
// that ends at the first point (from the second one on) whose y is at least v, divided by 100.
// A flat segment gives its start. No point reaching v gives 1.
double TableInverse(std::span<const ParamPoint> points, double v, double lowerBound, double upperBound);
// TableInverse of v clamped to 0..1, for the tables whose values run 0..1.
double UnitTableInverse(std::span<const ParamPoint> points, double v, double lowerBound, double upperBound = kNoBound);
// TableInverse whose rising segments above 0 are inverted geometrically.
double GeometricTableInverse(std::span<const ParamPoint> points, double v, double lowerBound, double upperBound);
// The envelope times' inverse: v clamped to min..max; the first non-flat segment whose y-range holds
// v, else the x of the point nearest to v (the earlier one on a tie); divided by 100.
double NearestPointInverse(std::span<const ParamPoint> points, double v, double min, double max);

double BalanceInverse(double v);
double GlideTimeInverse(double v, double min, double max);
double Lfo2RateInverse(double v, double min, double max);
double PulseWidthInverse(double v);
// Cutoff in Hz -> normalized, interpolated on log2 of the frequency.
double VcfCutoffInverse(double hz);

} // namespace cv9
