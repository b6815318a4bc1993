// The device MIDI factory of the standalone program.
#include "app/AppDeviceMidi.h"

#include "framework/app/RtMidiDevices.h"
#include "midi/ports/MidiApi.h"
#include "midi/ports/MidiPortIo.h"

namespace cv9 {
namespace {

iplug::EMidiApi ToDeviceApi(midi::MidiApi api)
{
  switch (api) {
  case midi::MidiApi::kAlsa:
    return iplug::EMidiApi::kAlsa;
  case midi::MidiApi::kJack:
    return iplug::EMidiApi::kJack;
  case midi::MidiApi::kNone:
    break;
  }
  return iplug::EMidiApi::kNone;
}

midi::MidiApi ToMidiApi(iplug::EMidiApi api)
{
  switch (api) {
  case iplug::EMidiApi::kAlsa:
    return midi::MidiApi::kAlsa;
  case iplug::EMidiApi::kJack:
    return midi::MidiApi::kJack;
  case iplug::EMidiApi::kNone:
    break;
  }
  return midi::MidiApi::kNone;
}

} // namespace

std::unique_ptr<iplug::IMidiDeviceFactory> MakeDeviceMidi()
{
  // Chosen at start and again whenever the host renews its MIDI objects, so that a JACK server
  // started after the program gives it MIDI; CV9_MIDI_API still decides when set.
  auto choose = [] {
    const midi::MidiApiChoice choice = midi::ChooseMidiApi();
    return iplug::MidiSystemChoice{ToDeviceApi(choice.api), choice.reason};
  };
  // The same rule as the MKS-80 port lists, so that no input ever listens to the program's own
  // output (the plug-in passes its MIDI input on to it) and no list offers our own ports.
  return iplug::CreateRtMidiDeviceFactory(choose, [](iplug::EMidiApi api, const std::string& name) {
    return midi::MidiPortIo::IsOwnPort(ToMidiApi(api), name);
  });
}

} // namespace cv9
