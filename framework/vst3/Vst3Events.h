// MIDI between the framework's records and VST3 events: host note, poly-pressure and SysEx events
// in; notes, controllers, pressure, bend, program and SysEx out.
#pragma once

#include "framework/base/IPlugStructs.h"
#include "framework/plugin/BlockDriver.h"
#include "pluginterfaces/vst/ivstevents.h"

namespace iplug {

class Vst3Events {
public:
  // One host event as a block event, its offset clamped to 0..nFrames-1. SysEx bytes stay owned
  // by the host's event list. False for events the plug-in does not take or that are malformed.
  static bool FromHost(const Steinberg::Vst::Event& e, int nFrames, BlockEvent& out);
  // One outgoing short message as a host event (notes as note events, everything else as legacy
  // MIDI CC out). False for system messages and unknown status bytes.
  static bool ToHost(const IMidiMsg& msg, Steinberg::Vst::Event& out);
  // One outgoing SysEx message as a data event pointing at data's bytes.
  static void SysExToHost(const SysExData& data, int nFrames, Steinberg::Vst::Event& out);
};

} // namespace iplug
