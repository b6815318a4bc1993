// The MIDI device layer on RtMidi with an explicit API, so that RtMidi never picks one itself.
#pragma once

#include <functional>
#include <string>

#include "framework/app/MidiDevices.h"

namespace iplug {

enum class EMidiApi { kNone, kAlsa, kJack };

// `unavailableReason` is the error text of every creation when the API is kNone. Ports for which
// `hidePort` answers true (given the port's name) are left out of every list, so that the
// program's own ports are never offered.
std::unique_ptr<IMidiDeviceFactory> CreateRtMidiDeviceFactory(EMidiApi api, std::string unavailableReason,
                                                              std::function<bool(const std::string&)> hidePort);

} // namespace iplug
