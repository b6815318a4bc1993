// The MIDI device layer on RtMidi with an explicit API, so that RtMidi never picks one itself.
#pragma once

#include <functional>
#include <string>

#include "framework/app/MidiDevices.h"

namespace iplug {

enum class EMidiApi { kNone, kAlsa, kJack };

struct MidiSystemChoice {
  EMidiApi api = EMidiApi::kNone;
  // The error text of every creation when the API is kNone.
  std::string unavailableReason;
};

// `choose` runs at once and at every Choose. Ports for which `hidePort` answers true (given the
// API and the port's name) are left out of every list, so that the program's own ports are never
// offered. JACK and kNone are server-bound (see IMidiDeviceFactory::ServerBound).
std::unique_ptr<IMidiDeviceFactory>
CreateRtMidiDeviceFactory(std::function<MidiSystemChoice()> choose,
                          std::function<bool(EMidiApi, const std::string&)> hidePort);

} // namespace iplug
