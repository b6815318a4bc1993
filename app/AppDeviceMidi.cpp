// The device MIDI factory of the standalone program.
#include "app/AppDeviceMidi.h"

#include <vector>

#include "framework/app/RtMidiDevices.h"
#include "midi/ports/MidiApi.h"
#include "midi/ports/MidiPortIo.h"

namespace cv9 {

bool IsOwnDevicePort(const std::string& portName)
{
  static const std::vector<std::string> kOwnClients = {midi::MidiPortIo::kClientName, midi::MidiPortIo::kJackClientName,
                                                       "RtMidi Input Client", "RtMidi Output Client"};
  return midi::MidiPortIo::IsOwnPort(portName, kOwnClients);
}

std::unique_ptr<iplug::IMidiDeviceFactory> MakeDeviceMidi()
{
  const midi::MidiApiChoice choice = midi::ChooseMidiApi();
  const iplug::EMidiApi api = choice.api == midi::MidiApi::kAlsa   ? iplug::EMidiApi::kAlsa
                              : choice.api == midi::MidiApi::kJack ? iplug::EMidiApi::kJack
                                                                   : iplug::EMidiApi::kNone;
  return iplug::CreateRtMidiDeviceFactory(api, choice.reason, &IsOwnDevicePort);
}

} // namespace cv9
