// VST3 format base: MIDI and SysEx towards the host.
#include "framework/formats/IPlugVST3.h"

#include <cstring>

namespace iplug {

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config) : IPlugFormatBase(config, kAPIVST3) { (void)info; }

IPlugVST3::~IPlugVST3()
{
  // The web view talks through the connection.
  CloseWebView();
  mEditorConnection.reset();
}

void IPlugVST3::OnTimerFormatQueues()
{
  if (mEditorConnection)
    mEditorConnection->Drain();
}

bool IPlugVST3::SendMidiMsg(const IMidiMsg& msg)
{
  IHostBinding* binding = GetHostBinding();
  return DoesMIDIOut() && binding && binding->SendMidiOut(msg);
}

bool IPlugVST3::SendSysEx(const ISysEx& msg)
{
  if (!DoesMIDIOut() || !msg.mData || msg.mSize <= 0 || msg.mSize > kSysExDataMaxBytes)
    return false;
  SysExData data;
  data.mOffset = msg.mOffset;
  data.mSize = msg.mSize;
  std::memcpy(data.mData, msg.mData, static_cast<std::size_t>(msg.mSize));
  return mSysExToHost.Push(data);
}

} // namespace iplug
