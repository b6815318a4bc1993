// The program's MIDI port lists on the private JACK server while its keyboard input, its device
// output and the MKS-80 ports are open: no list (the MKS-80 lists and the Preferences lists, either
// direction) offers one of our own ports, while another client of the very same names is offered.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/AppDeviceMidi.h"
#include "midi/ports/MidiPortIo.h"

namespace cv9::test {
namespace {

using Names = std::vector<std::string>;

// The ports connected to `port`, asked of the server.
std::set<std::string> ConnectionsOf(const std::string& port)
{
  std::set<std::string> names;
  jack_client_t* client = jack_client_open("cv9-own-test", JackNoStartServer, nullptr);
  if (!client)
    return names;
  if (jack_port_t* p = jack_port_by_name(client, port.c_str()))
    if (const char** all = jack_port_get_all_connections(client, p)) {
      for (const char** c = all; *c; ++c)
        names.insert(*c);
      jack_free(all);
    }
  jack_client_close(client);
  return names;
}

template <class Port>
Names ListOf(Port& port)
{
  Names names;
  for (unsigned i = 0; i < port.PortCount(); ++i)
    names.push_back(port.PortName(i));
  return names;
}

template <class Port>
unsigned IndexOf(Port& port, const std::string& name)
{
  const Names names = ListOf(port);
  const auto it = std::find(names.begin(), names.end(), name);
  EXPECT_NE(it, names.end()) << name;
  return static_cast<unsigned>(it - names.begin());
}

std::set<std::string> Added(const std::set<std::string>& before, const std::set<std::string>& after)
{
  std::set<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
  return added;
}

TEST(OwnMidiPortsJack, NoListOffersOurOwnPorts)
{
  setenv("CV9_MIDI_API", "jack", 1);
  const std::string tag = "cv9-own-" + std::to_string(getpid());
  const std::string keysOut = tag + "-keys:out";
  const std::string synthIn = tag + "-synth:in";
  RtMidiOut keys(RtMidi::UNIX_JACK, tag + "-keys");
  keys.openVirtualPort("out");
  RtMidiIn synth(RtMidi::UNIX_JACK, tag + "-synth");
  synth.openVirtualPort("in");

  // The standalone program's keyboard input and device output.
  auto devices = MakeDeviceMidi();
  auto keyboard = devices->CreateIn("RtMidi Input Client", 100);
  keyboard->OpenPort(IndexOf(*keyboard, keysOut), "RtMidi Input");
  auto output = devices->CreateOut("RtMidi Output Client");
  output->OpenPort(IndexOf(*output, synthIn), "RtMidi Output");
  std::set<std::string> ours = ConnectionsOf(keysOut);
  ASSERT_EQ(ours.size(), 1u);
  const std::string keyboardEnd = *ours.begin();
  const std::set<std::string> oursOut = ConnectionsOf(synthIn);
  ours.insert(oursOut.begin(), oursOut.end());
  ASSERT_EQ(ours.size(), 2u);

  // Another program on RtMidi's default names, listening to the same keyboard.
  RtMidiIn stranger(RtMidi::UNIX_JACK, "RtMidi Input Client");
  const std::set<std::string> beforeStranger = ConnectionsOf(keysOut);
  for (unsigned i = 0; i < stranger.getPortCount(); ++i)
    if (stranger.getPortName(i) == keysOut)
      stranger.openPort(i, "RtMidi Input");
  const std::set<std::string> strangers = Added(beforeStranger, ConnectionsOf(keysOut));
  ASSERT_EQ(strangers.size(), 1u);
  const std::string strangerName = *strangers.begin();

  // The plug-in's MKS-80 ports on the same two.
  midi::MidiPortIo mks;
  const std::set<std::string> beforeMks = ConnectionsOf(keysOut);
  ASSERT_TRUE(mks.openIn(keysOut));
  ASSERT_TRUE(mks.openOut(synthIn));
  const std::set<std::string> mksIn = Added(beforeMks, ConnectionsOf(keysOut));
  ours.insert(mksIn.begin(), mksIn.end());
  for (const std::string& name : ConnectionsOf(synthIn))
    ours.insert(name);
  ASSERT_EQ(ours.size(), 4u);

  auto freshIn = devices->CreateIn("RtMidi Input Client", 100);
  auto freshOut = devices->CreateOut("RtMidi Output Client");
  const std::vector<std::pair<const char*, Names>> lists = {
      {"MKS-80 inputs", mks.listInputs()},
      {"MKS-80 outputs", mks.listOutputs()},
      {"Preferences inputs", ListOf(*freshIn)},
      {"Preferences outputs", ListOf(*freshOut)},
  };
  for (const auto& [what, names] : lists) {
    SCOPED_TRACE(what);
    for (const std::string& name : names)
      EXPECT_EQ(ours.count(name), 0u) << name;
  }
  for (const Names& destinations : {lists[1].second, lists[3].second}) {
    EXPECT_NE(std::find(destinations.begin(), destinations.end(), strangerName), destinations.end()) << strangerName;
    EXPECT_NE(std::find(destinations.begin(), destinations.end(), synthIn), destinations.end());
  }

  // Closed, our end is forgotten: its name may come back as another program's.
  EXPECT_TRUE(midi::MidiPortIo::IsOwnPort(midi::MidiApi::kJack, keyboardEnd));
  keyboard->ClosePort();
  EXPECT_FALSE(midi::MidiPortIo::IsOwnPort(midi::MidiApi::kJack, keyboardEnd));
}

} // namespace
} // namespace cv9::test
