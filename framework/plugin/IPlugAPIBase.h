// Where parameter changes enter the plug-in from every side (editor, host automation, reset),
// the framework's own cross-thread queues, and the 20 ms timer that drains them and calls OnIdle.
#pragma once

#include <atomic>

#include "framework/base/IPlugQueue.h"
#include "framework/plugin/IHostBinding.h"
#include "framework/plugin/IPluginBase.h"

namespace iplug {

class IPlugAPIBase : public IPluginBase {
public:
  // Period of the UI-thread timer that calls OnTimer.
  static constexpr int kTimerPeriodMs = 20;
  // Host automation values waiting for the editor echo.
  static constexpr int kParamChangeFromProcessorCapacity = 512;
  // MIDI from the editor to the audio thread, and from the audio thread to the editor.
  static constexpr int kMidiFromEditorCapacity = 64;
  static constexpr int kMidiFromProcessorCapacity = 64;

  IPlugAPIBase(const Config& config, EAPI api);
  ~IPlugAPIBase() override;

  // The host this instance talks to; nullptr (the default) talks to nobody. Set by the format's
  // adapter before audio starts and left in place while the instance lives.
  void SetHostBinding(IHostBinding* binding) { mBinding.store(binding, std::memory_order_release); }
  IHostBinding* GetHostBinding() const { return mBinding.load(std::memory_order_acquire); }

  // --- Overridden by the plug-in.
  // A parameter has a new value. Runs on the thread that made the change.
  virtual void OnParamChange(int paramIdx) { (void)paramIdx; }
  // Default: OnParamChange(i, source) for every parameter in index order.
  virtual void OnParamReset(EParamSource source);
  // UI thread, every timer tick, after the framework's queues were drained.
  virtual void OnIdle() {}

  // The framework's own notification: calls OnParamChange(paramIdx) for an existing parameter and
  // ignores any other index. (A plug-in that overrides OnParamChange(int) reaches this one as
  // IPlugAPIBase::OnParamChange.) A plug-in that must know where a change comes from overrides
  // this one: source kHost is host automation on the audio thread, every other source is not.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);

  // --- Parameter changes from the UI thread.
  // Stores the value, informs the host of it (as read back) and calls OnParamChange.
  void SetParameterValue(int paramIdx, double normalizedValue);
  // SetParameterValue, then OnParamChangeUI(paramIdx, kUI).
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue);
  // Informs the host of every parameter's current value, then tells it that all may have changed.
  void DirtyParametersFromUI();

  // UI thread: while one lives, the values set above reach the host as changes that started on
  // the audio thread (IHostBinding::InformHostOfProcessorParamChange), not as edits: for what the
  // timer applies on behalf of MIDI or SysEx that arrived with a block. Scopes nest.
  class ChangesFromProcessor {
  public:
    explicit ChangesFromProcessor(IPlugAPIBase& plug) : mPlug(plug) { ++mPlug.mChangesFromProcessor; }
    ~ChangesFromProcessor() { --mPlug.mChangesFromProcessor; }
    ChangesFromProcessor(const ChangesFromProcessor&) = delete;
    ChangesFromProcessor& operator=(const ChangesFromProcessor&) = delete;

  private:
    IPlugAPIBase& mPlug;
  };

  // --- Parameter changes from the host, audio thread (automation). A value whose constrained
  // plain value equals the current one is skipped (false): our own edits come back from the host
  // that way. Otherwise the value is stored, OnParamChange runs, and the editor is sent the new
  // value on the next timer tick.
  bool SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset);

  // --- MIDI between editor and audio thread.
  // UI thread: queued for the next block (offset 0); dropped when the queue is full.
  void SendMidiMsgFromUI(const IMidiMsg& msg) override;
  // Audio thread: the next message the editor queued; false when there is none.
  bool PopMidiMsgFromEditor(IMidiMsg& msg) { return mMidiMsgsFromEditor.Pop(msg); }
  // Audio thread: a message for the editor, sent on the next timer tick; false when dropped.
  bool SendMidiMsgFromProcessor(const IMidiMsg& msg) { return mMidiMsgsFromProcessor.Push(msg); }

  // UI thread, every kTimerPeriodMs: sends the host-automated values to the editor (in the order
  // they came), then the processor's MIDI, then the format's own queue work, then OnIdle.
  void OnTimer();

protected:
  bool RequestHostResize(int width, int height) override;
  // The format's part of the timer tick (the standalone host's MIDI output); nothing by default.
  virtual void OnTimerFormatQueues() {}

private:
  struct ParamChange {
    int paramIdx;
    double plainValue;
  };

  std::atomic<IHostBinding*> mBinding{nullptr};
  int mChangesFromProcessor = 0; // UI thread
  IPlugQueue<ParamChange> mParamChangeFromProcessor{kParamChangeFromProcessorCapacity};
  IPlugQueue<IMidiMsg> mMidiMsgsFromEditor{kMidiFromEditorCapacity};
  IPlugQueue<IMidiMsg> mMidiMsgsFromProcessor{kMidiFromProcessorCapacity};
};

} // namespace iplug
