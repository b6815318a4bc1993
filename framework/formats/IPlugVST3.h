// Format base of the VST3 plug-ins, free of SDK types. The VST3 adapter owns the SDK side
// (factory, component, controller, view, run loop, controller-side MIDI mapping, tail length) and
// drives this instance through the calls of IPlugFormatBase and the ones below.
#pragma once

#include <memory>

#include "framework/base/IPlugQueue.h"
#include "framework/formats/IPlugFormatBase.h"
#include "framework/plugin/InstanceInfo.h"

namespace iplug {

// An editor that runs outside the plug-in (in a process of its own) and talks to it over one
// descriptor. The adapter watches the descriptor on the host's run loop while the view is attached
// to a frame that offers one; every timer tick drains it as well, so a message waits at most one
// tick when there is no run loop. UI thread.
class IVst3EditorConnection {
public:
  virtual ~IVst3EditorConnection() = default;
  // The descriptor to watch, or -1 while no editor runs.
  virtual int Descriptor() const = 0;
  // Handles what has arrived, without blocking. False once the editor is gone (the descriptor
  // then stays readable at its end and should no longer be watched).
  virtual bool Drain() = 0;
};

class IPlugVST3 : public IPlugFormatBase {
public:
  // SysEx messages waiting for the next process call.
  static constexpr int kSysExToHostCapacity = 64;

  IPlugVST3(const InstanceInfo& info, const Config& config);
  // Closes a web view still open before the editor connection goes.
  ~IPlugVST3() override;

  // The out-of-process editor, owned by the instance (set by the product's module before the host
  // sees the instance); nullptr when the editor runs in-process or there is none.
  void SetEditorConnection(std::unique_ptr<IVst3EditorConnection> connection)
  {
    mEditorConnection = std::move(connection);
  }
  IVst3EditorConnection* EditorConnection() const { return mEditorConnection.get(); }

  // Audio thread: to the host's event output (instrument builds with MIDI out); dropped otherwise.
  bool SendMidiMsg(const IMidiMsg& msg) override;
  // UI thread: copied into a ring that the next process call empties into the host's event
  // output. False (dropped) without MIDI out, for an empty or over-long message, or when full.
  bool SendSysEx(const ISysEx& msg) override;
  // Audio thread, adapter: the next SysEx message for the host; false when there is none.
  bool PopSysExForHost(SysExData& data) { return mSysExToHost.Pop(data); }

protected:
  void OnTimerFormatQueues() override;

private:
  IPlugQueue<SysExData> mSysExToHost{kSysExToHostCapacity};
  std::unique_ptr<IVst3EditorConnection> mEditorConnection;
};

} // namespace iplug
