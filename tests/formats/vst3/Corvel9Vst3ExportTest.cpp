// An export (processMode kOffline, blocks back to back as fast as they render) with an automated
// effect type: the effect starts in the block of its automation point, and three exports are
// sample for sample the same. The host offers a run loop and never runs it, so nothing but the
// export's own blocks can make the effect's memory.
#include <cmath>
#include <string>
#include <vector>

#include "params/ParamIndex.h"
#include "tests/formats/vst3/Corvel9Vst3TestSupport.h"

namespace cv9::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int kBlock = 256;
constexpr int kBlocks = 40;
constexpr int kPointBlock = 8; // the automation point: FX 1's type, 43 ms in
constexpr double kRate = 48000.0;

struct ExportCase {
  const char* name;
  std::string (*binary)();
  bool takesInput;
  int type;
};

// Both channels of one export, one after the other. type 0: FX 1 stays Off (the dry export).
std::vector<double> Export(const ExportCase& c, int type)
{
  HostedCorvel9 h(c.binary());
  EXPECT_TRUE(h.plug.Ok());
  EXPECT_EQ(h.plug.Setup(kRate, kBlock, true, kOffline), kResultOk);
  std::vector<std::vector<double>> input(2, std::vector<double>(kBlock));
  std::vector<double> left, right;
  for (int b = 0; b < kBlocks; ++b) {
    iplug::test::TestParameterChanges changes;
    iplug::test::TestEventList notes;
    if (b == 0) {
      for (int s = 0; s < kNumFxSlots; ++s)
        changes.Add(FxTypeParam(s), 0, 0.0);
      changes.Add(FxValueParam(0, 7), 0, 1.0); // mix: all effect, so it is heard from its first sample
      for (int note : {48, 60, 64, 67})
        notes.AddNoteOn(0, 0, note, 0.8f);
    }
    if (b == kPointBlock && type != 0)
      changes.Add(FxTypeParam(0), 37, type / 15.0);
    for (int i = 0; i < kBlock; ++i) {
      const double t = (b * kBlock + i) / kRate;
      input[0][static_cast<std::size_t>(i)] = 0.4 * std::sin(2.0 * M_PI * 330.0 * t);
      input[1][static_cast<std::size_t>(i)] = 0.4 * std::sin(2.0 * M_PI * 495.0 * t);
    }
    EXPECT_EQ(h.plug.Process(kBlock, &notes, &changes, c.takesInput ? &input : nullptr), kResultOk);
    left.insert(left.end(), h.plug.Out()[0].begin(), h.plug.Out()[0].begin() + kBlock);
    right.insert(right.end(), h.plug.Out()[1].begin(), h.plug.Out()[1].begin() + kBlock);
  }
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// The first frame (of either channel) where a and b differ; -1 when they are the same.
long FirstDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  const std::size_t frames = a.size() / 2;
  for (std::size_t i = 0; i < frames; ++i)
    if (a[i] != b[i] || a[frames + i] != b[frames + i])
      return static_cast<long>(i);
  return a.size() == b.size() ? -1 : 0;
}

TEST(Corvel9Vst3Export, AnAutomatedEffectTypeStartsAtItsPointInEveryExport)
{
  const ExportCase cases[] = {
      {"instrument, Reverb", InstrumentBinary, false, 10},
      {"instrument, Delay", InstrumentBinary, false, 4},
      {"effect-only, Reverb", FxBinary, true, 10},
      {"effect-only, Delay", FxBinary, true, 4},
  };
  for (const ExportCase& c : cases) {
    const std::vector<double> dry = Export(c, 0);
    const std::vector<double> first = Export(c, c.type);
    // The slot's fade-in starts at the point's block: its first frame is still dry (level 0).
    const long heard = FirstDifference(first, dry);
    EXPECT_GE(heard, kPointBlock * kBlock) << c.name;
    EXPECT_LT(heard, kPointBlock * kBlock + 4) << c.name << ": the effect is heard from the point's block";
    for (int again = 0; again < 2; ++again)
      EXPECT_EQ(FirstDifference(Export(c, c.type), first), -1) << c.name << ": exports differ";
  }
}

} // namespace
} // namespace cv9::test
