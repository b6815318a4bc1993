// The audio side of a plug-in: sample rate, block size, channel counts, the host's time
// information and the per-block entry points the plug-in overrides.
#pragma once

#include <atomic>

#include "framework/base/IPlugStructs.h"
#include "framework/plugin/Config.h"

namespace iplug {

// 64-bit float, non-interleaved channels.
using sample = double;

class IPlugProcessor {
public:
  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor() = default;
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // --- Overridden by the plug-in. Audio thread, inside a block.
  // After every MIDI and SysEx message of the block has been delivered. An effect with a mono
  // input gets inputs[1] == nullptr.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  virtual void ProcessMidiMsg(const IMidiMsg& msg) { (void)msg; }
  virtual void ProcessSysEx(const ISysEx& msg) { (void)msg; }
  // Outside blocks, after the sample rate and block size were set.
  virtual void OnReset() {}
  // The host switched between rendering offline and in real time (see GetRenderingOffline): from
  // the host's thread outside blocks, or from the audio thread at the start of a block.
  virtual void OnRenderingModeChanged(bool offline) { (void)offline; }
  virtual void OnActivate(bool active) { (void)active; }

  // --- MIDI and SysEx out; the format base routes them to its host. Defaults drop the message.
  // Audio thread.
  virtual bool SendMidiMsg(const IMidiMsg& msg)
  {
    (void)msg;
    return false;
  }
  // UI thread.
  virtual bool SendSysEx(const ISysEx& msg)
  {
    (void)msg;
    return false;
  }

  // --- Set by the format (outside blocks); read anywhere.
  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }
  void SetBlockSize(int blockSize) { mBlockSize.store(blockSize, std::memory_order_relaxed); }

  // Whether the host renders offline (a bounce or an export: blocks as fast as it can, not in
  // real time; the audio thread may allocate and wait there), else in real time. Set by the format
  // from the host's processing set-up and its block calls (OnRenderingModeChanged follows a change);
  // read anywhere.
  bool GetRenderingOffline() const { return mRenderingOffline.load(std::memory_order_acquire); }
  void SetRenderingOffline(bool offline)
  {
    if (mRenderingOffline.exchange(offline, std::memory_order_acq_rel) != offline)
      OnRenderingModeChanged(offline);
  }

  // The host's time for the current block: written by the format at the start of each block,
  // read by the plug-in on the audio thread and (the tempo for the page) on the UI thread.
  ITimeInfo GetTimeInfo() const;
  double GetTempo() const { return mTempo.load(std::memory_order_relaxed); }
  void SetTimeInfo(const ITimeInfo& timeInfo);

  int NInChannels() const { return mNInChannels; }
  int NOutChannels() const { return mNOutChannels; }

  // Parses "<inputs>-<outputs>"; false (and 0, 0) for anything else.
  static bool ParseChannelIO(const char* text, int& nInputs, int& nOutputs);

private:
  int mNInChannels = 0;
  int mNOutChannels = 0;
  std::atomic<double> mSampleRate{44100.0};
  std::atomic<int> mBlockSize{0};
  std::atomic<double> mTempo{120.0};
  std::atomic<double> mPPQPos{0.0};
  std::atomic<bool> mTransportIsRunning{false};
  std::atomic<bool> mRenderingOffline{false};
};

} // namespace iplug
