// The device MIDI factory of the standalone program.
#include "app/AppDeviceMidi.h"

#include "framework/app/RtMidiDevices.h"
#include "midi/ports/MidiApi.h"
#include "midi/ports/MidiPortIo.h"

namespace cv9 {

std::unique_ptr<iplug::IMidiDeviceFactory> MakeDeviceMidi()
{
  const midi::MidiApiChoice choice = midi::ChooseMidiApi();
  const iplug::EMidiApi api = choice.api == midi::MidiApi::kAlsa   ? iplug::EMidiApi::kAlsa
                              : choice.api == midi::MidiApi::kJack ? iplug::EMidiApi::kJack
                                                                   : iplug::EMidiApi::kNone;
  // The same rule as the MKS-80 port lists, so that no input ever listens to the program's own
  // output (the plug-in passes its MIDI input on to it) and no list offers our own ports.
  return iplug::CreateRtMidiDeviceFactory(api, choice.reason, [api = choice.api](const std::string& name) {
    return midi::MidiPortIo::IsOwnPort(api, name);
  });
}

} // namespace cv9
