// MidiPortBackend on RtMidi, and the process-wide backend factory.
#include "midi/ports/MidiPortBackend.h"

#include "midi/ports/MidiInputQueue.h"
#include "platform/midi/OwnMidiPorts.h"

#include <mutex>
#include <stdexcept>

namespace cv9::midi {

namespace {

// Common layer of the input and output sides: port queries go straight to the RtMidi object, while
// opens and closes are also reported to mOwnPorts, which alone answers IsConnected.
template <class Base, class RtObject>
class RtMidiSide : public Base {
public:
  RtMidiSide(std::unique_ptr<RtObject> object, MidiApi api, std::string clientName)
      : mObject(std::move(object)), mOwnPorts(OwnSystem(api), std::move(clientName))
  {}
  unsigned PortCount() override { return mObject->getPortCount(); }
  std::string PortName(unsigned index) override { return mObject->getPortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override
  {
    // The name of the port at `index` is read before opening and handed to mOwnPorts with the name
    // given to our own port.
    const std::string target = mObject->getPortName(index);
    mObject->openPort(index, portName);
    // Recorded only after openPort returns; if it throws, mOwnPorts is not told.
    mOwnPorts.Opened(portName, target);
  }
  void ClosePort() override
  {
    mObject->closePort();
    mOwnPorts.Closed();
  }
  bool IsPortOpen() override { return mObject->isPortOpen(); }
  bool IsConnected() override { return mOwnPorts.Connected(); }

protected:
  // Every API other than kAlsa, kNone included, maps to the JACK system.
  static platform::MidiSystem OwnSystem(MidiApi api)
  {
    return api == MidiApi::kAlsa ? platform::MidiSystem::kAlsa : platform::MidiSystem::kJack;
  }

  std::unique_ptr<RtObject> mObject;
  platform::OwnMidiPortNote mOwnPorts;
};

// What arrives is handed over by the library's input thread through our own ring (not the
// library's queue), so that the thread runs our callback: it takes an alternate signal stack there.
class RtMidiInSide final : public RtMidiSide<MidiInSide, RtMidiIn> {
public:
  RtMidiInSide(std::unique_ptr<RtMidiIn> object, MidiApi api, std::string clientName, unsigned queueLimit)
      : RtMidiSide(std::move(object), api, std::move(clientName)), mQueue(queueLimit)
  {
    // The queue's address is passed as user data; mQueue is a member, so the address stays fixed
    // for this object's life.
    mObject->setCallback(&OnInputThreadMessage, &mQueue);
  }
  // The library's thread ends with its object, before the ring it writes to goes.
  ~RtMidiInSide() override { mObject.reset(); }
  // Reads, on the caller's thread, what the input thread pushed into the ring.
  bool TakeMessage(std::vector<std::uint8_t>& message) override { return mQueue.Pop(message); }

private:
  // Declared in the derived class, so it is destroyed before the base's mObject; the destructor
  // resets mObject first for that reason.
  MidiInputQueue mQueue;
};

class RtMidiOutSide final : public RtMidiSide<MidiOutSide, RtMidiOut> {
public:
  using RtMidiSide::RtMidiSide;
  void SendMessage(const std::uint8_t* bytes, std::size_t length) override { mObject->sendMessage(bytes, length); }
};

// Bound to one API for its life; with kNone both factories throw runtime_error carrying mReason,
// so the caller learns why no ports exist.
class RtMidiBackend final : public MidiPortBackend {
public:
  RtMidiBackend(MidiApi api, std::string reason) : mApi(api), mReason(std::move(reason)) {}

  MidiApi Api() const override { return mApi; }

  std::unique_ptr<MidiInSide> CreateIn(const std::string& clientName, unsigned queueLimit) override
  {
    if (mApi == MidiApi::kNone)
      throw std::runtime_error(mReason);
    // queueLimit sizes both the library's own queue and our ring.
    auto in = std::make_unique<RtMidiIn>(ToRtMidiApi(mApi), clientName, queueLimit);
    // RtMidi's flags are sysex, timing, active sensing: SysEx is kept, clock and active-sensing
    // messages are dropped.
    in->ignoreTypes(false, true, true);
    return std::make_unique<RtMidiInSide>(std::move(in), mApi, clientName, queueLimit);
  }

  std::unique_ptr<MidiOutSide> CreateOut(const std::string& clientName) override
  {
    if (mApi == MidiApi::kNone)
      throw std::runtime_error(mReason);
    return std::make_unique<RtMidiOutSide>(std::make_unique<RtMidiOut>(ToRtMidiApi(mApi), clientName), mApi,
                                           clientName);
  }

private:
  MidiApi mApi;
  std::string mReason;
};

std::mutex gFactoryMutex;
// Empty means the default RtMidi backend; guarded by gFactoryMutex.
MidiPortBackendFactory gFactory;

} // namespace

std::unique_ptr<MidiPortBackend> MakeRtMidiBackend(MidiApi api, std::string reason)
{
  return std::make_unique<RtMidiBackend>(api, std::move(reason));
}

void SetMidiPortBackendFactory(MidiPortBackendFactory factory)
{
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  gFactory = std::move(factory);
}

std::unique_ptr<MidiPortBackend> MakeMidiPortBackend()
{
  // The factory is copied under the lock and called outside it, so a factory that calls
  // SetMidiPortBackendFactory does not deadlock, and a concurrent replacement cannot change it
  // mid-call.
  MidiPortBackendFactory factory;
  {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    factory = gFactory;
  }
  if (factory)
    return factory();
  // With no factory set, the API is chosen afresh on each call.
  const MidiApiChoice choice = ChooseMidiApi();
  return MakeRtMidiBackend(choice.api, choice.reason);
}

} // namespace cv9::midi
