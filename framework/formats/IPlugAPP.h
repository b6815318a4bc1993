// Format base of the standalone program. The application host (audio and MIDI devices, the main
// window) is the adapter; it reaches the devices through the host binding.
#pragma once

#include "framework/formats/IPlugFormatBase.h"
#include "framework/plugin/InstanceInfo.h"

namespace iplug {

class IPlugAPP : public IPlugFormatBase {
public:
  // Blocks the standalone host renders.
  static constexpr int kBlockSize = 64;

  IPlugAPP(const InstanceInfo& info, const Config& config);

  void* GetAppHost() const { return mAppHost; }

  // Audio thread: to the MIDI output through the binding (which owns any hand-over to the device).
  bool SendMidiMsg(const IMidiMsg& msg) override;
  // UI thread: to the MIDI output at once.
  bool SendSysEx(const ISysEx& msg) override;

private:
  void* mAppHost;
};

} // namespace iplug
