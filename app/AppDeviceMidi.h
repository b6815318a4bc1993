// The standalone program's device MIDI: RtMidi with the program's MIDI API choice, the program's
// own ports left out of every list.
#pragma once

#include <memory>
#include <string>

#include "framework/app/MidiDevices.h"

namespace cv9 {

std::unique_ptr<iplug::IMidiDeviceFactory> MakeDeviceMidi();

} // namespace cv9
