// Processor state shared by every format, and the channel-layout parser.
#include "framework/plugin/IPlugProcessor.h"

#include <cstdlib>

#include "framework/base/FrameworkLog.h"

namespace iplug {

IPlugProcessor::IPlugProcessor(const Config& config)
{
  // On failure ParseChannelIO has set both counts to 0, so the default ProcessBlock writes no
  // channel.
  if (!ParseChannelIO(config.channelIOStr.c_str(), mNInChannels, mNOutChannels))
    FrameworkLog("IPlugProcessor: FAILED to read channel layout '%s'", config.channelIOStr.c_str());
}

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  (void)inputs;
  // The default writes silence into each non-null output channel and ignores the inputs; a null
  // outputs array writes nothing.
  for (int c = 0; c < mNOutChannels; ++c)
    if (outputs && outputs[c])
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = 0.0;
}

ITimeInfo IPlugProcessor::GetTimeInfo() const
{
  ITimeInfo info;
  // The three fields are loaded one by one, not as a unit.
  info.mTempo = mTempo.load(std::memory_order_relaxed);
  info.mPPQPos = mPPQPos.load(std::memory_order_relaxed);
  info.mTransportIsRunning = mTransportIsRunning.load(std::memory_order_relaxed);
  return info;
}

void IPlugProcessor::SetTimeInfo(const ITimeInfo& timeInfo)
{
  mTempo.store(timeInfo.mTempo, std::memory_order_relaxed);
  mPPQPos.store(timeInfo.mPPQPos, std::memory_order_relaxed);
  mTransportIsRunning.store(timeInfo.mTransportIsRunning, std::memory_order_relaxed);
}

bool IPlugProcessor::ParseChannelIO(const char* text, int& nInputs, int& nOutputs)
{
  // Zeroed before any check, so every false return leaves 0, 0.
  nInputs = 0;
  nOutputs = 0;
  if (!text)
    return false;
  char* end = nullptr;
  const long in = std::strtol(text, &end, 10);
  // strtol in base 10: no digits, a character other than '-' after them, or a count outside 0..64
  // fails; "-1-2" reads -1 and is refused.
  if (end == text || *end != '-' || in < 0 || in > 64)
    return false;
  const char* second = end + 1;
  const long out = std::strtol(second, &end, 10);
  // The output count must end the text: "2-" fails (no digits) and "2-2x" fails (trailing
  // character).
  if (end == second || *end != '\0' || out < 0 || out > 64)
    return false;
  nInputs = static_cast<int>(in);
  nOutputs = static_cast<int>(out);
  return true;
}

} // namespace iplug
