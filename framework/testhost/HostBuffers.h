// The audio buffers a test host hands a plug-in's ProcessHostBlock: an output channel of maxBlock
// samples for each of its outputs and a pointer for each of its inputs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "framework/plugin/IPlugProcessor.h"

namespace iplug::test {

class HostBuffers {
public:
  void Allocate(int inChannels, int outChannels, int maxBlock)
  {
    mOutputs.assign(static_cast<std::size_t>(outChannels),
                    std::vector<sample>(static_cast<std::size_t>(maxBlock), 0.0));
    mOutputPtrs.clear();
    for (auto& channel : mOutputs)
      mOutputPtrs.push_back(channel.data());
    mInputPtrs.assign(static_cast<std::size_t>(inChannels), nullptr);
  }

  // The input pointers for one block: one span per input channel; a missing or empty one is null.
  sample** Inputs(std::span<const std::span<sample>> inputs)
  {
    for (std::size_t c = 0; c < mInputPtrs.size(); ++c)
      mInputPtrs[c] = c < inputs.size() && !inputs[c].empty() ? inputs[c].data() : nullptr;
    return mInputPtrs.data();
  }
  sample** Outputs() { return mOutputPtrs.data(); }
  void Silence()
  {
    for (auto& channel : mOutputs)
      std::fill(channel.begin(), channel.end(), 0.0);
  }
  const std::vector<std::vector<sample>>& OutputChannels() const { return mOutputs; }

private:
  std::vector<std::vector<sample>> mOutputs;
  std::vector<sample*> mOutputPtrs;
  std::vector<sample*> mInputPtrs;
};

} // namespace iplug::test
