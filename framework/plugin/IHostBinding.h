// The host as the SDK-free format bases see it. Each format's adapter implements it on its SDK;
// tests use a recording fake. A plug-in without a binding talks to nobody.
#pragma once

#include "framework/base/IPlugStructs.h"

namespace iplug {

class IHostBinding {
public:
  virtual ~IHostBinding() = default;

  // UI thread: a parameter now has this normalized value (host automation lanes, controller).
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
  // UI thread: the same for a value whose change started on the audio thread (MIDI or SysEx that
  // came with a block, applied on the timer tick). A format whose host takes the processor's own
  // changes from its blocks hands the value to the next one; by default it is an edit as above.
  virtual void InformHostOfProcessorParamChange(int paramIdx, double normalizedValue)
  {
    InformHostOfParamChange(paramIdx, normalizedValue);
  }
  // UI thread: a gesture on one parameter begins / ends (the page's knob grab and release).
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
  // UI thread: every parameter may have changed at once (after all of them were re-sent).
  virtual void ParametersDirty() = 0;
  // UI thread: asks the host to give the editor view this size. True when the host accepted.
  virtual bool ResizeView(int width, int height) = 0;
  // Audio thread, inside a block: one MIDI message for the host's MIDI output. Must not block.
  virtual bool SendMidiOut(const IMidiMsg& msg) = 0;
  // UI thread: one SysEx message for the host's MIDI output; the bytes are valid only during the call.
  virtual bool SendSysExOut(const ISysEx& msg) = 0;
};

} // namespace iplug
