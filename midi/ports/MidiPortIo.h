// The hardware MIDI port pair of one plug-in object: one input and one output port of the computer,
// opened by name beside whatever MIDI the host provides, for the MKS-80 connection. The input is
// polled by the idle tick. Library failures never leave this class: they are logged (poll and send
// failures once per opening) and answered as "not open" or false. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "midi/ports/MidiPortBackend.h"

namespace cv9::midi {

class MidiPortIo {
public:
  // The client name of our port objects; JACK names a second client of the same name "Corvel-9-01".
  static constexpr const char* kClientName = "Corvel-9";
  // Under JACK, MIDI and audio clients share one list of names, where the standalone program's
  // audio client is "Corvel-9": there the port objects take a name of their own.
  static constexpr const char* kJackClientName = "Corvel-9 MIDI";
  static constexpr unsigned kInputQueueLimit = 100;

  // The ports of our own process are left out of the lists and never opened (IsOwnPort). The
  // default takes its port objects from the process-wide factory (MakeMidiPortBackend).
  MidiPortIo();
  explicit MidiPortIo(std::unique_ptr<MidiPortBackend> backend);
  ~MidiPortIo();
  MidiPortIo(const MidiPortIo&) = delete;
  MidiPortIo& operator=(const MidiPortIo&) = delete;

  // Opens the named port, or the one port whose base name matches; true when it is open (also when
  // it already was, under this name, and still has its connection: a port whose peer went away is
  // opened afresh). An empty name closes the side and gives false. The name is kept as the side's
  // choice until the next open or close, for renew() and reconnect(), also when it did not open.
  bool openIn(const std::string& name);
  bool openOut(const std::string& name);
  void closeIn();
  void closeOut();
  bool isInOpen() const;
  bool isOutOpen() const;
  // The names of the system's ports of that direction in its order, our own left out; empty when
  // the side is missing or listing fails.
  std::vector<std::string> listInputs() const;
  std::vector<std::string> listOutputs() const;
  // Takes the next waiting input message (true), or clears `message` (false).
  bool poll(std::vector<std::uint8_t>& message);
  // Sends one complete message on the open output; false when it could not be sent.
  bool send(const std::uint8_t* bytes, int length);

  // The names of the open ports (as the library names them), empty when closed.
  const std::string& inName() const { return mInSide.name; }
  const std::string& outName() const { return mOutSide.name; }
  // The names last asked for (kept while the port is missing), empty after a close.
  const std::string& inChoice() const { return mInSide.choice; }
  const std::string& outChoice() const { return mOutSide.choice; }
  // Why the port objects could not be made (the library's text), empty when they were.
  const std::string& unavailableReason() const { return mUnavailable; }
  bool hasIn() const { return mIn != nullptr; }
  bool hasOut() const { return mOut != nullptr; }
  MidiApi api() const { return mApi; }

  // A JACK server can go away under the port objects and come back, and no MIDI system may be
  // usable when they are made and one start later; the ALSA sequencer stays. So:
  // release(): under JACK, closes both ports and drops the port objects (the server went away);
  // the API is "none" from then on and the lists are empty. Anything else: nothing.
  // renew(): under JACK or with none, chooses the MIDI system again (MakeMidiPortBackend), makes
  // the port objects afresh and reopens each side's choice by name (see openIn). Under ALSA, and
  // when there is still none, nothing. Both give true when they dropped or made the objects.
  bool release();
  bool renew();
  // A device that goes and comes back plays again: a chosen side whose connection is gone (its
  // peer left) is closed, keeping its choice, and a chosen side that is closed opens again once a
  // port of that name is present (a port that is present but does not open is tried again only
  // after it was gone). Asks the system (a few milliseconds under JACK): the idle tick runs it at
  // most once a second. True when a side opened or closed.
  bool reconnect();

  // The names of the pair that opened or closed a port last, in this process.
  static const std::string& currentInName();
  static const std::string& currentOutName();

  // The name without its trailing port number: without a last word of digits ("USB MIDI 2" ->
  // "USB MIDI") or of the sequencer address "C:P" that ALSA appends ("Keys 24:0" -> "Keys").
  static std::string basePortName(std::string_view name);
  // The one rule of every MIDI port list of the program (these lists and the standalone program's
  // devices): whether `portName`, as `api` lists it, is a port of our own process. On Linux the
  // program's own connection ports appear in the system's lists, and choosing one would loop an
  // output into our own input. Ours are the ports the system says belong to this process (see
  // platform/midi/OwnMidiPorts.h), and by name every port of a client "Corvel-9" or
  // "Corvel-9 MIDI" (or their "-NN" forms), which only our port objects use.
  static bool IsOwnPort(MidiApi api, std::string_view portName);

private:
  // What the two directions share: the same steps run on either.
  struct Side {
    const char* tag = nullptr;     // "in" or "out", as the log writes it
    const char* library = nullptr; // "RtMidiIn" or "RtMidiOut"
    std::string* current = nullptr;
    MidiPortSide* port = nullptr;
    std::string name;
    std::string choice;         // the name last asked for by openIn/openOut, "" after a close
    bool failureLogged = false; // poll (input) or send (output) since the last opening
    bool reopenFailed = false;  // reconnect found the port but could not open it
  };

  void Make(MidiPortBackend& backend);
  void Drop();
  bool Open(Side& side, const std::string& name);
  void Close(Side& side);
  bool IsOpen(const Side& side) const;
  // The open side still has its connection (true when that cannot be told).
  bool Connected(const Side& side) const;
  std::vector<std::string> List(const Side& side) const;
  // The place of the port to open in the system's list (-1: none), and its name there; a match by
  // base name is logged when `logMatch`.
  int FindPort(const Side& side, const std::string& name, std::string& found, bool logMatch = true) const;
  // Runs a poll or a send; an exception is logged once per opening of the side and gives false.
  template <class F>
  bool Guarded(Side& side, const char* what, F&& f);

  MidiApi mApi = MidiApi::kNone;
  std::string mUnavailable;
  std::unique_ptr<MidiInSide> mIn;
  std::unique_ptr<MidiOutSide> mOut;
  Side mInSide;
  Side mOutSide;
};

} // namespace cv9::midi
