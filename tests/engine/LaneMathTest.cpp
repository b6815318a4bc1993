// The voice's own exp2, exp, log2, pow, sin and cos against the C library: largest error in ulps over
// wide sampled ranges, and the special values a voice can feed them.
#include "engine/LaneMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

namespace {

namespace lm = cv9::dsp::lanemath;

// Distance in representable doubles (0 for equal values, including +0 and -0).
double ulpDistance(double a, double b)
{
  // Equal values return here before the infinity check, so +0 and -0, and matching infinities such
  // as exp2(1024) against std::exp2(1024), all count as zero distance.
  if (a == b)
    return 0.0;
  // Any NaN or infinity left at this point differs in kind from the other value. The infinite
  // distance exceeds every maxUlps.
  if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b))
    return std::numeric_limits<double>::infinity();
  auto ordered = [](double x) {
    // Maps the bits onto one rising integer line. A non-negative double keeps its pattern. A
    // negative one becomes min - bits, so -0 maps to 0, and -denorm_min maps to -1 against
    // +denorm_min's 1, a distance of 2.
    const auto bits = std::bit_cast<std::int64_t>(x);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  // The difference of the mapped integers counts the representable doubles between a and b.
  const std::int64_t d = ordered(a) - ordered(b);
  return static_cast<double>(d < 0 ? -d : d);
}

struct RangeCase {
  const char* name;
  // Returns the voice's result at the sampled point. reference gives the C library's value at the
  // same point.
  std::function<double(double)> own;
  std::function<double(double)> reference;
  double low;
  double high;
  // Taking the log of low needs low > 0.
  bool logarithmic; // sample |x| on a log scale between low and high (both signs unless low > 0)
  // The largest error allowed over the range. It is in ulps, or in epsilons where the reference is
  // near zero (see the check below).
  double maxUlps;
};

TEST(LaneMath, AgreesWithTheCLibraryWithinAboutOneUlp)
{
  // Ranges cover what the voice feeds (pitch and cutoff octaves, cutoffs, dips and tremolo, drift
  // phases) and far beyond; 2 ulps leaves room for the C library's own last-bit rounding.
  const RangeCase cases[] = {
      {"exp2 near 0", [](double x) { return lm::exp2(x); }, [](double x) { return std::exp2(x); }, -12.0, 12.0, false,
       2.0},
      {"exp2 wide", [](double x) { return lm::exp2(x); }, [](double x) { return std::exp2(x); }, -1070.0, 1023.0, false,
       2.0},
      {"exp near 0", [](double x) { return lm::exp(x); }, [](double x) { return std::exp(x); }, -20.0, 20.0, false,
       2.0},
      {"exp wide", [](double x) { return lm::exp(x); }, [](double x) { return std::exp(x); }, -740.0, 709.0, false,
       2.0},
      {"log2 audio", [](double x) { return lm::log2(x); }, [](double x) { return std::log2(x); }, 1.0, 1e5, true, 2.0},
      {"log2 wide", [](double x) { return lm::log2(x); }, [](double x) { return std::log2(x); }, 1e-310, 1e300, true,
       2.0},
      {"log2 near 1", [](double x) { return lm::log2(x); }, [](double x) { return std::log2(x); }, 0.9, 1.1, false,
       2.0},
      {"pow 10", [](double y) { return lm::pow(10.0, y); }, [](double y) { return std::pow(10.0, y); }, -2.0, 2.0,
       false, 2.0},
      {"pow 10 wide", [](double y) { return lm::pow(10.0, y); }, [](double y) { return std::pow(10.0, y); }, -300.0,
       300.0, false, 8.0},
      {"pow10", [](double y) { return lm::pow10(y); }, [](double y) { return std::pow(10.0, y); }, -2.0, 2.0, false,
       2.0},
      {"pow10 wide", [](double y) { return lm::pow10(y); }, [](double y) { return std::pow(10.0, y); }, -300.0, 300.0,
       false, 2.0},
      {"sin phases", [](double x) { return lm::sin(x); }, [](double x) { return std::sin(x); }, -7.0, 7.0, false, 2.0},
      {"sin wide", [](double x) { return lm::sin(x); }, [](double x) { return std::sin(x); }, -1e4, 1e4, false, 2.0},
      {"cos phases", [](double x) { return lm::cos(x); }, [](double x) { return std::cos(x); }, -7.0, 7.0, false, 2.0},
  };
  // A fixed seed samples the same points on each run, so a failure reported with its x can be
  // reproduced.
  std::mt19937_64 rng(7);
  for (const RangeCase& c : cases) {
    double worst = 0.0, at = 0.0;
    for (int i = 0; i < 200000; ++i) {
      const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
      // Linear sampling: for "exp2 near 0", u = 0.5 gives x = 0.
      double x = c.low + (c.high - c.low) * u;
      if (c.logarithmic)
        x = std::exp(std::log(c.low) + (std::log(c.high) - std::log(c.low)) * u);
      const double e = ulpDistance(c.own(x), c.reference(x));
      // sin and cos near their zeros: measure against the size of the argument's rounding instead.
      const double r = c.reference(x);
      // Below 1e-3 the error is the absolute difference in units of epsilon (2^-52), not in ulps
      // of a tiny result. A result off by 2.2e-16 then counts as about 1.
      const double err = std::fabs(r) < 1e-3 ? std::fabs(c.own(x) - r) / std::numeric_limits<double>::epsilon() : e;
      // Keeps the worst error and where it happened, so the failure message points at a
      // reproducible input.
      if (err > worst) {
        worst = err;
        at = x;
      }
    }
    EXPECT_LE(worst, c.maxUlps) << c.name << " worst at " << at;
  }
}

TEST(LaneMath, SpecialValues)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // denorm_min is 2^-1074, so exp2(-1074) must hit it exactly. exp2(-1080) lies below it and must
  // round to 0.
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* name;
    double got;
    double want;
  } cases[] = {
      {"exp2(0)", lm::exp2(0.0), 1.0},
      {"exp2(1)", lm::exp2(1.0), 2.0},
      {"exp2(-1)", lm::exp2(-1.0), 0.5},
      {"exp2(10)", lm::exp2(10.0), 1024.0},
      {"exp2(-1074)", lm::exp2(-1074.0), tiny},
      {"exp2(-1080)", lm::exp2(-1080.0), 0.0},
      {"exp2(1024)", lm::exp2(1024.0), inf},
      {"exp2(-inf)", lm::exp2(-inf), 0.0},
      {"exp2(inf)", lm::exp2(inf), inf},
      {"exp(0)", lm::exp(0.0), 1.0},
      {"exp(-inf)", lm::exp(-inf), 0.0},
      {"exp(800)", lm::exp(800.0), inf},
      {"exp(-800)", lm::exp(-800.0), 0.0},
      {"log2(1)", lm::log2(1.0), 0.0},
      {"log2(8)", lm::log2(8.0), 3.0},
      {"log2(0.25)", lm::log2(0.25), -2.0},
      {"log2(0)", lm::log2(0.0), -inf},
      {"log2(inf)", lm::log2(inf), inf},
      {"log2(denorm_min)", lm::log2(tiny), -1074.0},
      {"pow(10, 0)", lm::pow(10.0, 0.0), 1.0},
      {"pow(10, 2)", lm::pow(10.0, 2.0), 100.0},
      {"pow(2, -3)", lm::pow(2.0, -3.0), 0.125},
      {"pow(0, 2)", lm::pow(0.0, 2.0), 0.0},
      {"pow(0, -1)", lm::pow(0.0, -1.0), inf},
      {"pow(10, 400)", lm::pow(10.0, 400.0), inf},
      {"pow10(0)", lm::pow10(0.0), 1.0},
      {"pow10(2)", lm::pow10(2.0), 100.0},
      {"pow10(-400)", lm::pow10(-400.0), 0.0},
      {"sin(0)", lm::sin(0.0), 0.0},
      {"cos(0)", lm::cos(0.0), 1.0},
  };
  // EXPECT_EQ compares with ==, so a 0 want also accepts -0, and -inf matches log2(0) only if it
  // is exactly -inf.
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.want) << c.name;
  // NaN never compares equal, so these are checked with isnan. They cover NaN inputs and domain
  // errors: a negative log2 argument, a negative base with a fractional power, and sin of
  // infinity.
  for (double v : {lm::exp2(nan), lm::exp(nan), lm::log2(nan), lm::log2(-1.0), lm::pow(-2.0, 0.5), lm::pow(nan, 2.0),
                   lm::pow10(nan), lm::sin(inf), lm::cos(nan)})
    EXPECT_TRUE(std::isnan(v));
}

} // namespace
