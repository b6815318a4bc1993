// What MidiPortIo needs of a MIDI library: objects for one direction that list the system's ports
// and hold one of them open, created per client. Every call may throw, as RtMidi does; MidiPortIo
// catches. The backend comes from a process-wide factory: RtMidi with the chosen API by default;
// tests put in the in-process fake, and the standalone program's "--no-io" a backend with no API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi/ports/MidiApi.h"

namespace cv9::midi {

class MidiPortSide {
public:
  virtual ~MidiPortSide() = default;
  virtual unsigned PortCount() = 0;
  virtual std::string PortName(unsigned index) = 0;
  // Opens port `index`; our own end of the connection is registered as `portName`.
  virtual void OpenPort(unsigned index, const std::string& portName) = 0;
  virtual void ClosePort() = 0;
  virtual bool IsPortOpen() = 0;
  // Whether the open port still has its connection: a peer that leaves takes it along, and the
  // system does not connect it again when a port of that name comes back. True when it cannot be
  // told. Asks the system (under JACK a short-lived client): not for every message.
  virtual bool IsConnected() { return true; }
};

class MidiInSide : public MidiPortSide {
public:
  // The next message waiting in the input queue; false (message empty) when there is none.
  virtual bool TakeMessage(std::vector<std::uint8_t>& message) = 0;
};

class MidiOutSide : public MidiPortSide {
public:
  virtual void SendMessage(const std::uint8_t* bytes, std::size_t length) = 0;
};

class MidiPortBackend {
public:
  virtual ~MidiPortBackend() = default;
  virtual MidiApi Api() const = 0;
  // An input that keeps SysEx and drops timing clock and active sensing, with a queue of
  // `queueLimit` messages.
  virtual std::unique_ptr<MidiInSide> CreateIn(const std::string& clientName, unsigned queueLimit) = 0;
  virtual std::unique_ptr<MidiOutSide> CreateOut(const std::string& clientName) = 0;
};

using MidiPortBackendFactory = std::function<std::unique_ptr<MidiPortBackend>()>;

// Replaces the process-wide factory; an empty one restores the default (RtMidi with the API that
// ChooseMidiApi picks at each call).
void SetMidiPortBackendFactory(MidiPortBackendFactory factory);
std::unique_ptr<MidiPortBackend> MakeMidiPortBackend();

// RtMidi objects of `api`; with MidiApi::kNone every creation throws std::runtime_error(reason).
std::unique_ptr<MidiPortBackend> MakeRtMidiBackend(MidiApi api, std::string reason);

} // namespace cv9::midi
