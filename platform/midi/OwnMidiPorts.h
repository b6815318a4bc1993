// Which ports in the system's MIDI lists are this process's own. On Linux the program's connection
// ports appear in the same lists as the devices, and choosing one would loop our output into our
// own input. The answer goes by identity where the MIDI system gives one: under the ALSA sequencer
// a port's client belongs to a process (the client id in the name's "C:P" leads to its pid); JACK1
// gives no owner, so every port we open is remembered by its full name, found among the
// connections of the port it was opened to. Any thread; the record is process-wide.
// A peer that leaves takes its connection with it, and one that comes back under the same name is
// not connected again by the system: whether our end still has a connection is asked here too.
#pragma once

#include <string>
#include <string_view>

namespace cv9::platform {

enum class MidiSystem { kAlsa, kJack };

// `portName` as RtMidi lists it: "client:port C:P" under ALSA, "client:port" under JACK.
bool IsOwnMidiPort(MidiSystem system, std::string_view portName);

// After one of our port objects (a client named `clientName`, which the system may have renamed
// "clientName-NN") opened its port `localPort` connected to `target`: remembers our end and returns
// its name (JACK: the full name; ALSA: the sequencer address "C:P", which is not remembered, since
// ALSA tells the owner itself), or empty when it was not found.
std::string NoteOwnMidiPortOpened(MidiSystem system, const std::string& clientName, const std::string& localPort,
                                  const std::string& target);
// Our end closed (the name NoteOwnMidiPortOpened returned; empty does nothing).
void NoteOwnMidiPortClosed(const std::string& fullName);
// Whether our end (the name NoteOwnMidiPortOpened returned) still has a connection. True when it
// cannot be told: no name, or the system does not answer (a JACK server that went away is noticed
// elsewhere). Asks the system each time (under JACK a short-lived client: a few milliseconds).
bool OwnMidiPortConnected(MidiSystem system, const std::string& ourEnd);

// What one port object keeps of its own open port: notes it when it opens and forgets it when it
// closes or goes.
class OwnMidiPortNote {
public:
  OwnMidiPortNote(MidiSystem system, std::string clientName) : mSystem(system), mClientName(std::move(clientName)) {}
  ~OwnMidiPortNote() { Closed(); }
  OwnMidiPortNote(const OwnMidiPortNote&) = delete;
  OwnMidiPortNote& operator=(const OwnMidiPortNote&) = delete;

  void Opened(const std::string& localPort, const std::string& target)
  {
    Closed();
    mName = NoteOwnMidiPortOpened(mSystem, mClientName, localPort, target);
  }
  void Closed()
  {
    NoteOwnMidiPortClosed(mName);
    mName.clear();
  }
  // See OwnMidiPortConnected.
  bool Connected() const { return OwnMidiPortConnected(mSystem, mName); }

private:
  MidiSystem mSystem;
  std::string mClientName;
  std::string mName;
};

// Whether `client` is `own` or one of the "own-NN" forms that a second client of a name gets.
bool IsClientNamed(std::string_view client, std::string_view own);

} // namespace cv9::platform
