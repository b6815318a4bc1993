// What every format base shares: the plug-in's API and processor halves joined, and the calls a
// format's adapter (or the headless test host) makes on the instance, in the order hosts make them.
#pragma once

#include <span>
#include <string>

#include "framework/base/IByteChunk.h"
#include "framework/plugin/BlockDriver.h"
#include "framework/plugin/IPlugAPIBase.h"
#include "framework/plugin/IPlugProcessor.h"

namespace iplug {

class IPlugFormatBase : public IPlugAPIBase, public IPlugProcessor {
public:
  IPlugFormatBase(const Config& config, EAPI api);
  ~IPlugFormatBase() override;

  // UI thread, once the host has introduced itself: records the host and runs
  // OnParamReset(kReset). Only the first call does anything.
  void InitializeFromHost(const std::string& hostName);
  // Outside blocks: the sample rate and the largest block to come.
  void SetupProcessing(double sampleRate, int maxBlockSize);
  // Outside blocks: OnActivate, and when activating, OnReset.
  void SetActive(bool active);

  // Audio thread, before the block's MIDI: one host automation point (see SetParameterValueFromHost).
  bool ProcessParamPoint(int paramIdx, double normalizedValue, int sampleOffset)
  {
    return SetParameterValueFromHost(paramIdx, normalizedValue, sampleOffset);
  }
  // Audio thread: one block through the BlockDriver (editor MIDI, host events by offset, ProcessBlock).
  void ProcessHostBlock(std::span<BlockEvent> hostEvents, sample** inputs, sample** outputs, int nFrames)
  {
    BlockDriver::Run(*this, *this, hostEvents, inputs, outputs, nFrames);
  }
  // Audio thread: a host call without samples. Its parameter points come through
  // ProcessParamPoint, its events here; both take effect from the next block's start.
  void ProcessHostEvents(std::span<BlockEvent> hostEvents) { BlockDriver::DeliverHostEvents(*this, hostEvents); }

  // UI thread, the host's state calls. The chunk holds exactly the plug-in's SerializeState bytes:
  // no framework header, no trailer; bytes after what UnserializeState reads are ignored.
  bool GetState(IByteChunk& chunk) const { return SerializeState(chunk); }
  int SetState(const IByteChunk& chunk) { return UnserializeState(chunk, 0); }

private:
  bool mInitialized = false;
};

} // namespace iplug
