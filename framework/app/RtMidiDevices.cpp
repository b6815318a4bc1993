// RtMidi behind the host's MIDI device layer. Errors stay RtMidi's exceptions (the host catches
// them per port); the port lists hide what the program asks to hide.
#include "framework/app/RtMidiDevices.h"

#include "platform/midi/OwnMidiPorts.h"

#include <rtmidi/RtMidi.h>

#include <stdexcept>
#include <vector>

namespace iplug {
namespace {

using HidePort = std::function<bool(const std::string&)>;

// Index i of the visible list -> RtMidi's port number, asked afresh at each call since ports
// come and go.
template <class Rt>
unsigned RealPort(Rt& rt, const HidePort& hide, unsigned visible)
{
  // The port count is read on every call, so a port that appeared or vanished since the last list
  // shifts the mapping. For example, with real ports [A, hidden, B], visible index 1 skips the
  // hidden one and maps to real port 2.
  const unsigned count = rt.getPortCount();
  unsigned seen = 0;
  for (unsigned real = 0; real < count; ++real) {
    if (hide && hide(rt.getPortName(real)))
      continue;
    // The post-increment compares first and then counts, so the first visible port matches visible
    // == 0.
    if (seen++ == visible)
      return real;
  }
  // Reached when visible is at or past the number of visible ports, for example after a device was
  // unplugged between listing and opening.
  throw std::out_of_range("MIDI port " + std::to_string(visible) + " no longer exists");
}

template <class Rt>
unsigned VisibleCount(Rt& rt, const HidePort& hide)
{
  // An empty hide function hides nothing, so every port is counted.
  const unsigned count = rt.getPortCount();
  unsigned visible = 0;
  for (unsigned real = 0; real < count; ++real)
    if (!hide || !hide(rt.getPortName(real)))
      ++visible;
  return visible;
}

// Any API other than ALSA is noted as JACK; the factory only ever passes these two.
cv9::platform::MidiSystem OwnSystem(RtMidi::Api api)
{
  return api == RtMidi::LINUX_ALSA ? cv9::platform::MidiSystem::kAlsa : cv9::platform::MidiSystem::kJack;
}

// Opens port `visible` of the shown list and notes our end of the connection as the process's own.
template <class Rt>
void OpenNoted(Rt& rt, const HidePort& hide, unsigned visible, const std::string& name,
               cv9::platform::OwnMidiPortNote& note)
{
  // The name is taken from the same real index that is opened, so the note names the port actually
  // connected.
  const unsigned real = RealPort(rt, hide, visible);
  const std::string target = rt.getPortName(real);
  rt.openPort(real, name);
  // This runs only after openPort returned, so an opening that throws leaves nothing noted.
  note.Opened(name, target);
}

class RtInPort : public IMidiInPort {
public:
  // The client name serves both as RtMidi's client and as the name under which the program's own
  // ports are noted.
  RtInPort(RtMidi::Api api, const std::string& client, unsigned queue, HidePort hide)
      : mRt(api, client, queue), mHide(std::move(hide)), mOwn(OwnSystem(api), client)
  {}
  unsigned PortCount() override { return VisibleCount(mRt, mHide); }
  std::string PortName(unsigned port) override { return mRt.getPortName(RealPort(mRt, mHide, port)); }
  void OpenPort(unsigned port, const std::string& name) override { OpenNoted(mRt, mHide, port, name, mOwn); }
  void ClosePort() override
  {
    mRt.closePort();
    mOwn.Closed();
  }
  bool IsPortOpen() const override { return const_cast<RtMidiIn&>(mRt).isPortOpen(); }
  bool IsConnected() override { return mOwn.Connected(); }
  // The caller's callback and user pointer are stored before Forward is registered, so Forward's
  // first call already finds them. RtMidi receives this object as its user data.
  void SetCallback(Callback callback, void* user) override
  {
    mCallback = callback;
    mUser = user;
    mRt.setCallback(&Forward, this);
  }
  void CancelCallback() override { mRt.cancelCallback(); }
  void IgnoreTypes(bool sysEx, bool timing, bool sense) override { mRt.ignoreTypes(sysEx, timing, sense); }

private:
  // Turns RtMidi's byte vector into the pointer and size the interface callback takes. A null
  // message is skipped.
  static void Forward(double timeStamp, std::vector<unsigned char>* message, void* user)
  {
    auto* self = static_cast<RtInPort*>(user);
    if (message)
      self->mCallback(timeStamp, message->data(), message->size(), self->mUser);
  }

  RtMidiIn mRt;
  HidePort mHide;
  cv9::platform::OwnMidiPortNote mOwn;
  Callback mCallback = nullptr;
  void* mUser = nullptr;
};

class RtOutPort : public IMidiOutPort {
public:
  RtOutPort(RtMidi::Api api, const std::string& client, HidePort hide)
      : mRt(api, client), mHide(std::move(hide)), mOwn(OwnSystem(api), client)
  {}
  unsigned PortCount() override { return VisibleCount(mRt, mHide); }
  std::string PortName(unsigned port) override { return mRt.getPortName(RealPort(mRt, mHide, port)); }
  void OpenPort(unsigned port, const std::string& name) override { OpenNoted(mRt, mHide, port, name, mOwn); }
  void ClosePort() override
  {
    mRt.closePort();
    mOwn.Closed();
  }
  bool IsPortOpen() const override { return const_cast<RtMidiOut&>(mRt).isPortOpen(); }
  void SendMessage(const std::uint8_t* bytes, std::size_t size) override { mRt.sendMessage(bytes, size); }

private:
  RtMidiOut mRt;
  HidePort mHide;
  cv9::platform::OwnMidiPortNote mOwn;
};

class RtMidiDeviceFactory final : public IMidiDeviceFactory {
public:
  RtMidiDeviceFactory(std::function<MidiSystemChoice()> choose, std::function<bool(EMidiApi, const std::string&)> hide)
      : mChoose(std::move(choose)), mHideOf(std::move(hide))
  {
    // Choosing at construction means mChoice and mHide are set before any CreateIn or CreateOut.
    Choose();
  }

  // True for JACK and also for kNone.
  bool ServerBound() const override { return mChoice.api != EMidiApi::kAlsa; }
  void Choose() override
  {
    mChoice = mChoose();
    // Captures the API chosen now. Ports get a copy of mHide, so a later Choose does not change
    // the filter of ports already created. An empty hidePort hides nothing.
    mHide = [hide = mHideOf, api = mChoice.api](const std::string& name) { return hide && hide(api, name); };
  }

  std::unique_ptr<IMidiInPort> CreateIn(const std::string& clientName, unsigned queueSize) override
  {
    // RtApi throws when no API is available, so no RtMidi object is built then.
    return std::make_unique<RtInPort>(RtApi(), clientName, queueSize, mHide);
  }
  std::unique_ptr<IMidiOutPort> CreateOut(const std::string& clientName) override
  {
    return std::make_unique<RtOutPort>(RtApi(), clientName, mHide);
  }

private:
  RtMidi::Api RtApi() const
  {
    switch (mChoice.api) {
    case EMidiApi::kAlsa:
      return RtMidi::LINUX_ALSA;
    case EMidiApi::kJack:
      return RtMidi::UNIX_JACK;
    case EMidiApi::kNone:
      break;
    }
    // kNone, and any value outside the switch, ends here with the chooser's reason as the error
    // text.
    throw std::runtime_error(mChoice.unavailableReason);
  }

  std::function<MidiSystemChoice()> mChoose;
  std::function<bool(EMidiApi, const std::string&)> mHideOf;
  MidiSystemChoice mChoice;
  HidePort mHide;
};

} // namespace

std::unique_ptr<IMidiDeviceFactory>
CreateRtMidiDeviceFactory(std::function<MidiSystemChoice()> choose,
                          std::function<bool(EMidiApi, const std::string&)> hidePort)
{
  return std::make_unique<RtMidiDeviceFactory>(std::move(choose), std::move(hidePort));
}

} // namespace iplug
