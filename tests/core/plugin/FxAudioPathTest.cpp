// The effect-only edition's audio path measured on rendered output: a mono input feeds both sides,
// an empty rack is the input times the gains through the 18 Hz DC blocker, and a slot's type
// changes and bypass fade without a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>

#include "params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

static_assert(kCorvel9FxEdition, "built for the effect-only edition");

using Host = PluginHost<Corvel9>;
using iplug::sample;

constexpr int kBlock = 256;
constexpr double kRate = 48000.0;
// The DC blocker's pole for an 18 Hz corner.
constexpr double kDcPole = 1.0 - 2.0 * std::numbers::pi * 18.0 / kRate;

// A sine with a DC offset (which the blocker removes), frame n of the whole signal.
double Signal(long n) { return 0.1 + 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(n) / kRate); }

// Renders blocks of the signal (from frame start on); right: the signal too, or no second input.
std::vector<std::vector<sample>> RenderSignal(Host& host, long start, int blocks, bool stereoInput)
{
  std::vector<std::vector<sample>> out(2);
  std::vector<sample> in(kBlock);
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < kBlock; ++i)
      in[static_cast<std::size_t>(i)] = Signal(start + b * kBlock + i);
    std::vector<std::span<sample>> inputs{std::span<sample>(in)};
    if (stereoInput)
      inputs.emplace_back(in);
    const auto& o = host.Process(kBlock, {}, {}, {}, inputs);
    for (int c = 0; c < 2; ++c)
      out[static_cast<std::size_t>(c)].insert(out[static_cast<std::size_t>(c)].end(),
                                              o[static_cast<std::size_t>(c)].begin(),
                                              o[static_cast<std::size_t>(c)].begin() + kBlock);
  }
  return out;
}

void AllSlotsOff(Host& host)
{
  for (int s = 0; s < kNumFxSlots; ++s)
    host.SetPlain(FxTypeParam(s), 0);
}

TEST(FxAudioPath, AMonoInputFeedsBothSides)
{
  // The default chain, whatever its effects: one input is the same as that input on both sides.
  Host mono(kRate, kBlock), stereo(kRate, kBlock);
  const auto a = RenderSignal(mono, 0, 40, false);
  const auto b = RenderSignal(stereo, 0, 40, true);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
  EXPECT_GT(*std::max_element(a[0].begin(), a[0].end()), 0.01);
}

// The largest difference between both outputs and the signal (from frame 0) times gain x
// duck(n) through the DC blocker y[n] = x[n] - x[n-1] + c y[n-1], started from rest.
double ErrorAgainstReference(const std::vector<std::vector<sample>>& out, double c, double gain,
                             const std::function<double(long)>& duck)
{
  double x1 = 0.0, y1 = 0.0, maxError = 0.0;
  for (std::size_t n = 0; n < out[0].size(); ++n) {
    const double x = Signal(static_cast<long>(n)) * gain * duck(static_cast<long>(n));
    const double y = x - x1 + c * y1;
    x1 = x;
    y1 = y;
    maxError = std::max({maxError, std::fabs(out[0][n] - y), std::fabs(out[1][n] - y)});
  }
  return maxError;
}

TEST(FxAudioPath, AnEmptyRackIsTheInputTimesTheGainsHighPassedAt18Hz)
{
  Host host(kRate, kBlock);
  AllSlotsOff(host);
  host.SetPlain(kParamMaster, -6.0);
  host.SetPlain(kParamPatchVolume, -3.0);
  // Half a second of silence: the start-up duck ends and the gain smoothers settle (time constant
  // 10 ms, so far closer than 1e-12 to their targets), and the blocker is at rest.
  host.Render(0.5);
  const auto out = RenderSignal(host, 0, 20, true);
  // Only rounding separates the two: the same operations, partly in another order.
  EXPECT_LT(ErrorAgainstReference(out, kDcPole, std::pow(10.0, -9.0 / 20.0), [](long) { return 1.0; }), 1e-12);
  // The DC offset is gone after a few time constants of the blocker (8.8 ms).
  double mean = 0.0;
  for (std::size_t n = out[0].size() - 2 * 109; n < out[0].size(); ++n) // two periods of 440 Hz
    mean += out[0][n];
  EXPECT_NEAR(mean / (2 * 109), 0.0, 1e-3);
}

TEST(FxAudioPath, ChangingAnEmptySlotLeavesTheOutputAlone)
{
  // The slot fades its own switches: the signal through the rest of the chain never ducks.
  Host host(kRate, kBlock);
  AllSlotsOff(host);
  host.SetPlain(kParamMaster, 0.0);
  host.SetPlain(kParamPatchVolume, 0.0);
  host.Render(0.5);
  auto out = RenderSignal(host, 0, 2, true);
  host.SetPlain(FxTypeParam(2), 0);
  const auto after = RenderSignal(host, 2 * kBlock, 4, true);
  for (int c = 0; c < 2; ++c)
    out[static_cast<std::size_t>(c)].insert(out[static_cast<std::size_t>(c)].end(),
                                            after[static_cast<std::size_t>(c)].begin(),
                                            after[static_cast<std::size_t>(c)].end());
  EXPECT_LT(ErrorAgainstReference(out, kDcPole, 1.0, [](long) { return 1.0; }), 1e-12);
}

// A tone, or a burst of it that ends (with a 5 ms fade) at frame burstEnd.
struct Input {
  long burstEnd = -1;
  double operator()(long n) const
  {
    const double tone = 0.4 * std::sin(2.0 * std::numbers::pi * 330.0 * static_cast<double>(n) / kRate);
    if (burstEnd < 0 || n < burstEnd - 240)
      return tone;
    if (n >= burstEnd)
      return 0.0;
    return tone * 0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(n - burstEnd + 240) / 240.0));
  }
};

// Renders frames [from, to) of the input through the host, both sides into out.
void RenderInput(Host& host, const Input& input, long from, long to, std::vector<std::vector<sample>>& out)
{
  out.resize(2);
  std::vector<sample> in(kBlock);
  for (long start = from; start < to; start += kBlock) {
    for (int i = 0; i < kBlock; ++i)
      in[static_cast<std::size_t>(i)] = input(start + i);
    const std::vector<std::span<sample>> inputs{std::span<sample>(in), std::span<sample>(in)};
    const auto& o = host.Process(kBlock, {}, {}, {}, inputs);
    for (std::size_t c = 0; c < 2; ++c)
      out[c].insert(out[c].end(), o[c].begin(), o[c].begin() + kBlock);
  }
}

double LargestStep(const std::vector<std::vector<sample>>& out, long from, long to)
{
  double m = 0.0;
  for (const auto& side : out)
    for (long i = from + 1; i < to; ++i)
      m = std::max(m, std::fabs(side[static_cast<std::size_t>(i)] - side[static_cast<std::size_t>(i - 1)]));
  return m;
}

TEST(FxAudioPath, TypeChangesAndBypassFadeTheSlotWithoutAStep)
{
  // Each effect in slot 0 (every value at 0.5: the Delay echoes every 45 ms, the Reverb decays in
  // 1.7 s), switched to the next type and bypassed on and off, during a steady tone and in the
  // tail after a burst: within 50 ms of the switch no step beyond twice the signal's own largest
  // step in the 50 ms before it (plus 1e-6 where the tail has faded to nothing). With the tone,
  // where the new effect's own sound steps more (a distortion's edges, a chorus's added voices),
  // its settled steps count as the signal's own too.
  constexpr long kSwitch = 24576;            // 0.51 s, on a block boundary
  constexpr long kWindow = 2400;             // 50 ms
  constexpr long kSettled = kSwitch + 12288; // 0.26 s later: the new effect's own steady steps
  const Input tone{}, burst{kSwitch - 2880}; // the burst ends 60 ms before the switch
  enum class Change { Type, BypassOn, BypassOff };
  struct Case {
    const char* what;
    Input input;
    Change change;
  } cases[] = {{"tone, type", tone, Change::Type},
               {"tone, bypass on", tone, Change::BypassOn},
               {"tone, bypass off", tone, Change::BypassOff},
               {"tail, type", burst, Change::Type},
               {"tail, bypass on", burst, Change::BypassOn}};
  for (int type = 1; type <= 11; ++type) {
    for (const Case& c : cases) {
      Host host(kRate, kBlock);
      AllSlotsOff(host);
      host.SetPlain(FxTypeParam(0), type);
      for (int v = 0; v < 8; ++v)
        host.SetPlain(FxValueParam(0, v), 0.5);
      host.SetPlain(FxBypassParam(0), c.change == Change::BypassOff ? 1 : 0);
      std::vector<std::vector<sample>> out;
      RenderInput(host, c.input, 0, kSwitch, out);
      if (c.change == Change::Type)
        host.SetPlain(FxTypeParam(0), type % 11 + 1);
      else
        host.SetPlain(FxBypassParam(0), c.change == Change::BypassOn ? 1 : 0);
      RenderInput(host, c.input, kSwitch, kSettled + kWindow, out);
      const double own = std::max(LargestStep(out, kSwitch - kWindow, kSwitch),
                                  c.input.burstEnd < 0 ? LargestStep(out, kSettled, kSettled + kWindow) : 0.0);
      const double step = LargestStep(out, kSwitch - 1, kSwitch + kWindow);
      std::printf("type %2d, %-16s: own %.5f, at the switch %.5f\n", type, c.what, own, step);
      EXPECT_LE(step, 2.0 * own + 1e-6) << "type " << type << ", " << c.what;
    }
  }
}

// Samples that are not numbers count as silence: the default chain (its delays and reverb hold
// state) gives exactly what it gives for zeros there, then goes on as if they had been zeros.
TEST(FxAudioPath, NonFiniteInputCountsAsSilence)
{
  Host poisoned(kRate, kBlock), silent(kRate, kBlock);
  std::vector<sample> bad(kBlock), zeros(kBlock, 0.0);
  for (int i = 0; i < kBlock; ++i)
    bad[static_cast<std::size_t>(i)] = i % 3 == 0   ? std::numeric_limits<double>::quiet_NaN()
                                       : i % 3 == 1 ? std::numeric_limits<double>::infinity()
                                                    : -std::numeric_limits<double>::infinity();
  RenderSignal(poisoned, 0, 8, true);
  RenderSignal(silent, 0, 8, true);
  std::vector<std::span<sample>> badInputs{std::span<sample>(bad), std::span<sample>(bad)};
  std::vector<std::span<sample>> zeroInputs{std::span<sample>(zeros), std::span<sample>(zeros)};
  const auto a = poisoned.Process(kBlock, {}, {}, {}, badInputs);
  const auto b = silent.Process(kBlock, {}, {}, {}, zeroInputs);
  EXPECT_EQ(a, b);
  const auto later = RenderSignal(poisoned, 9 * kBlock, 40, true);
  EXPECT_EQ(later, RenderSignal(silent, 9 * kBlock, 40, true));
  EXPECT_TRUE(std::all_of(later[0].begin(), later[0].end(), [](sample x) { return std::isfinite(x); }));
  EXPECT_GT(*std::max_element(later[0].begin(), later[0].end()), 0.01);
}

} // namespace
} // namespace cv9::test
