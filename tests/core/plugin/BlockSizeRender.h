// Renders one performance through a plug-in instance in blocks of a chosen size, so tests can
// compare block sizes: events go into the block that holds their frame, the input is cut to match,
// and a slot switches to another effect at a fixed frame (a block boundary of every size used).
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "fx/dsp/EffectType.h"
#include "params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {

// A five-slot chain with feedback, modulation, dynamics and a reverb, loaded through the slot
// parameters: Compressor, Distortion, Digital Chorus, Delay, Hall.
template <class Host>
void LoadBusyChain(Host& host)
{
  const int types[kNumFxSlots] = {dsp::kFxCompressor, dsp::kFxDistortion, dsp::kFxDigitalChorus, dsp::kFxDelay,
                                  dsp::kFxReverb};
  for (int s = 0; s < kNumFxSlots; ++s) {
    host.SetPlain(FxTypeParam(s), types[s]);
    for (int v = 0; v < 8; ++v)
      host.SetPlain(FxValueParam(s, v), 0.15 + 0.1 * ((s + v) % 8));
  }
  host.SetPlain(kParamMaster, 0.0);
}

struct FrameEvent {
  int frame;
  std::uint8_t status, data1, data2;
};

// Both output channels of `frames` frames rendered in blocks of `block`. At frame `switchFrame`
// (a multiple of every block size compared) slot 3 turns into a Phaser.
template <class Host>
std::array<std::vector<double>, 2> RenderInBlocks(Host& host, int frames, int block, std::span<const FrameEvent> events,
                                                  const std::array<std::vector<double>, 2>* input, int switchFrame)
{
  std::array<std::vector<double>, 2> out;
  std::vector<iplug::test::HostMidi> midi;
  std::vector<double> inL(static_cast<std::size_t>(block)), inR(static_cast<std::size_t>(block));
  for (int start = 0; start < frames; start += block) {
    const int n = std::min(block, frames - start);
    if (start == switchFrame)
      host.SetPlain(FxTypeParam(3), dsp::kFxPhaser);
    midi.clear();
    for (const FrameEvent& e : events)
      if (e.frame >= start && e.frame < start + n)
        midi.push_back({e.frame - start, e.status, e.data1, e.data2});
    std::vector<std::span<double>> inputs;
    if (input) {
      std::copy_n((*input)[0].begin() + start, n, inL.begin());
      std::copy_n((*input)[1].begin() + start, n, inR.begin());
      inputs = {std::span<double>(inL.data(), static_cast<std::size_t>(n)),
                std::span<double>(inR.data(), static_cast<std::size_t>(n))};
    }
    const auto& o = host.Process(n, midi, {}, {}, inputs);
    for (int c = 0; c < 2; ++c)
      out[c].insert(out[c].end(), o[c].begin(), o[c].begin() + n);
  }
  return out;
}

// Both channels the same to the bit as the one-frame-block reference; says where they first part.
inline void ExpectSameAsOneFrameBlocks(const std::array<std::vector<double>, 2>& out,
                                       const std::array<std::vector<double>, 2>& reference, int block)
{
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(out[c].size(), reference[c].size());
    const auto diff = std::mismatch(out[c].begin(), out[c].end(), reference[c].begin());
    EXPECT_EQ(diff.first, out[c].end()) << block << "-frame blocks, channel " << c << ", first difference at frame "
                                        << (diff.first - out[c].begin());
  }
}

} // namespace cv9::test
