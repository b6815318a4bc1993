// Standalone format base: MIDI and SysEx out. The application host introduces itself as
// "standalone" through InitializeFromHost.
#include "framework/formats/IPlugAPP.h"

namespace iplug {

IPlugAPP::IPlugAPP(const InstanceInfo& info, const Config& config)
    : IPlugFormatBase(config, kAPIAPP), mAppHost(info.mAppHost)
{}

bool IPlugAPP::SendMidiMsg(const IMidiMsg& msg)
{
  IHostBinding* binding = GetHostBinding();
  return binding && binding->SendMidiOut(msg);
}

bool IPlugAPP::SendSysEx(const ISysEx& msg)
{
  IHostBinding* binding = GetHostBinding();
  return binding && msg.mData && msg.mSize > 0 && binding->SendSysExOut(msg);
}

} // namespace iplug
