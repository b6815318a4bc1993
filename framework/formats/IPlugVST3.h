// Format base of the VST3 plug-ins, free of SDK types. The VST3 adapter owns the SDK side
// (factory, component, controller, view, run loop, controller-side MIDI mapping, tail length) and
// drives this instance through the calls of IPlugFormatBase and the ones below.
#pragma once

#include "framework/base/IPlugQueue.h"
#include "framework/formats/IPlugFormatBase.h"
#include "framework/plugin/InstanceInfo.h"

namespace iplug {

class IPlugVST3 : public IPlugFormatBase {
public:
  // SysEx messages waiting for the next process call.
  static constexpr int kSysExToHostCapacity = 64;

  IPlugVST3(const InstanceInfo& info, const Config& config);

  // Audio thread: to the host's event output (instrument builds with MIDI out); dropped otherwise.
  bool SendMidiMsg(const IMidiMsg& msg) override;
  // UI thread: copied into a ring that the next process call empties into the host's event
  // output. False (dropped) without MIDI out, for an empty or over-long message, or when full.
  bool SendSysEx(const ISysEx& msg) override;
  // Audio thread, adapter: the next SysEx message for the host; false when there is none.
  bool PopSysExForHost(SysExData& data) { return mSysExToHost.Pop(data); }

private:
  IPlugQueue<SysExData> mSysExToHost{kSysExToHostCapacity};
};

} // namespace iplug
