// Peak and RMS over a span of samples.
#include "framework/testhost/AudioMeasure.h"

#include <algorithm>
#include <cmath>

namespace iplug::test {

double Peak(std::span<const sample> samples)
{
  double peak = 0.0;
  for (const sample s : samples) {
    if (std::isnan(s))
      return s; // a broken render must not measure as a quiet one
    peak = std::max(peak, std::fabs(s));
  }
  return peak;
}

double Rms(std::span<const sample> samples)
{
  if (samples.empty())
    return 0.0;
  double sum = 0.0;
  for (const sample s : samples)
    sum += s * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

} // namespace iplug::test
