// The MIDI device layer of the standalone host: input ports that call back on their own thread and
// output ports, shaped like RtMidi's objects (which implement them) so that the host's port logic
// reads as it runs and can be tested with fakes. Every call except the callback runs on the UI
// thread. Failures throw std::exception-derived errors whose what() text is logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace iplug {

class IMidiInPort {
public:
  // Runs on the port's own thread for every message; bytes are valid during the call only.
  using Callback = void (*)(double timeStamp, const std::uint8_t* bytes, std::size_t size, void* user);

  virtual ~IMidiInPort() = default;
  virtual unsigned PortCount() = 0;
  virtual std::string PortName(unsigned port) = 0;
  // Opens a port of the list under the given name for our side of the connection.
  virtual void OpenPort(unsigned port, const std::string& portName) = 0;
  virtual void ClosePort() = 0;
  virtual bool IsPortOpen() const = 0;
  // Whether the open port still has its connection: a device that leaves takes it along, and the
  // system does not connect it again when a port of that name comes back. True when it cannot be
  // told. Asks the system (a few milliseconds under JACK).
  virtual bool IsConnected() { return true; }
  virtual void SetCallback(Callback callback, void* user) = 0;
  virtual void CancelCallback() = 0;
  virtual void IgnoreTypes(bool sysEx, bool timing, bool activeSensing) = 0;
};

class IMidiOutPort {
public:
  virtual ~IMidiOutPort() = default;
  virtual unsigned PortCount() = 0;
  virtual std::string PortName(unsigned port) = 0;
  virtual void OpenPort(unsigned port, const std::string& portName) = 0;
  virtual void ClosePort() = 0;
  virtual bool IsPortOpen() const = 0;
  virtual void SendMessage(const std::uint8_t* bytes, std::size_t size) = 0;
};

// Creates the port objects (each is a client of the MIDI system). Throws when it cannot.
class IMidiDeviceFactory {
public:
  virtual ~IMidiDeviceFactory() = default;
  virtual std::unique_ptr<IMidiInPort> CreateIn(const std::string& clientName, unsigned queueSize) = 0;
  virtual std::unique_ptr<IMidiOutPort> CreateOut(const std::string& clientName) = 0;
  // True when the ports hang on a server that may go away and come back (JACK: the clients of a
  // gone server stay dead), or when no MIDI system was usable (one may have started since): the
  // host then makes its port objects afresh, after Choose, whenever it lists ports for the user.
  virtual bool ServerBound() const { return false; }
  // Chooses the MIDI system again for the objects created from now on.
  virtual void Choose() {}
};

} // namespace iplug
