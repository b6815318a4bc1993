// The standalone program's device MIDI: RtMidi with the program's MIDI API choice, the program's
// own ports left out of every list.
#pragma once

#include <memory>
#include <string>

#include "framework/app/MidiDevices.h"

namespace cv9 {

// True for a port of the program's own clients: the MKS-80 connection ("Corvel-9", or JACK's
// "Corvel-9-NN") and the device ports ("RtMidi Input Client", "RtMidi Output Client"), so that no
// input ever listens to the program's own output (the plug-in passes its MIDI input on to it).
bool IsOwnDevicePort(const std::string& portName);

std::unique_ptr<iplug::IMidiDeviceFactory> MakeDeviceMidi();

} // namespace cv9
