// The in-process stand-in for the computer's MIDI ports.
#include "midi/ports/FakeMidiPorts.h"

#include <algorithm>
#include <stdexcept>

namespace cv9::midi {

namespace {

using Call = FakeMidiSystem::Call;

// Shared by the input and output sides. mInput chooses which port list and which removal counts
// are used, and each library call first lets a planned failure throw.
template <class Base>
class FakeSide : public Base {
public:
  FakeSide(std::shared_ptr<FakeMidiSystem> system, bool input, MidiApi api)
      : mSystem(std::move(system)), mInput(input), mApi(api)
  {}

  unsigned PortCount() override
  {
    mSystem->ThrowIfFailing(Call::kList);
    return static_cast<unsigned>(mSystem->Ports(mInput).size());
  }
  std::string PortName(unsigned index) override
  {
    mSystem->ThrowIfFailing(Call::kList);
    const auto& ports = mSystem->Ports(mInput);
    return index < ports.size() ? ports[index] : std::string();
  }
  void OpenPort(unsigned index, const std::string&) override
  {
    // The order matters. A planned failure throws before anything changes, and the
    // change-while-opening runs next, so the index below is read against the list as it stands
    // after that change.
    mSystem->ThrowIfFailing(Call::kOpen);
    mSystem->RunChangeWhileOpening();
    const auto& ports = mSystem->Ports(mInput);
    // Under JACK, an index past the end opens the side with an empty port name, which IsConnected
    // treats as unconnected.
    if (index >= ports.size() && mApi != MidiApi::kJack)
      throw std::runtime_error("FakeMidi: port index out of range");
    // The range check comes first, so under ALSA an out-of-range index reports that error even on
    // a side that is already open.
    if (mOpen)
      throw std::runtime_error("FakeMidi: a port is already open");
    mPort = index < ports.size() ? ports[index] : std::string();
    // Records the port's removal count at opening. A later removal raises the count and
    // disconnects this side even if the name comes back.
    mGeneration = mSystem->Generation(mInput, mPort);
    mOpen = true;
    // Counted under the port name, so a JACK open past the end counts under the empty name.
    mSystem->NoteOpen(mPort);
    Opened();
  }
  void ClosePort() override
  {
    // A failing close throws before mOpen is cleared, so the side stays open and its input queue
    // stays registered.
    mSystem->ThrowIfFailing(Call::kClose);
    mOpen = false;
    Closed();
  }
  bool IsPortOpen() override { return mOpen; }
  bool IsConnected() override
  {
    // Example: a side opens "A" at count 0. RemoveInput("A") makes the count 1, and AddInput("A")
    // puts the name back, but 1 != 0 keeps this side disconnected.
    return mOpen && !mPort.empty() && mSystem->Generation(mInput, mPort) == mGeneration &&
           std::count(mSystem->Ports(mInput).begin(), mSystem->Ports(mInput).end(), mPort) > 0;
  }

protected:
  virtual void Opened() {}
  virtual void Closed() {}

  std::shared_ptr<FakeMidiSystem> mSystem;
  bool mInput;
  MidiApi mApi;
  bool mOpen = false;
  std::string mPort;
  int mGeneration = 0;
};

class FakeIn final : public FakeSide<MidiInSide> {
public:
  FakeIn(std::shared_ptr<FakeMidiSystem> system, unsigned limit, MidiApi api) : FakeSide(std::move(system), true, api)
  {
    mQueue.limit = limit;
  }
  // Unregistering here leaves the system no pointer to a destroyed queue. Unregister leaves the
  // list unchanged for a queue that was never registered.
  ~FakeIn() override { mSystem->Unregister(&mQueue); }

  bool TakeMessage(std::vector<std::uint8_t>& message) override
  {
    // A planned poll failure throws before the message is cleared.
    mSystem->ThrowIfFailing(Call::kPoll);
    message.clear();
    if (!mOpen || mQueue.queue.empty())
      return false;
    message = std::move(mQueue.queue.front());
    mQueue.queue.pop_front();
    return true;
  }

private:
  // The queue copies the port and the removal count, so Deliver can match it without the side.
  void Opened() override
  {
    mQueue.port = mPort;
    mQueue.generation = mGeneration;
    mSystem->Register(&mQueue);
  }
  void Closed() override
  {
    mSystem->Unregister(&mQueue);
    // Messages still waiting at the close are dropped, so a reopened side starts empty.
    mQueue.queue.clear();
  }
  FakeMidiSystem::OpenInput mQueue;
};

class FakeOut final : public FakeSide<MidiOutSide> {
public:
  FakeOut(std::shared_ptr<FakeMidiSystem> system, MidiApi api) : FakeSide(std::move(system), false, api) {}

  void SendMessage(const std::uint8_t* bytes, std::size_t length) override
  {
    // A planned send failure throws its own text before the closed-port check, even on a closed
    // side.
    mSystem->ThrowIfFailing(Call::kSend);
    if (!mOpen)
      throw std::runtime_error("FakeMidi: no port open");
    // Sent into a port without a connection: lost without an error, as the libraries do.
    if (IsConnected())
      mSystem->Capture(mPort, FakeMidiSystem::Message(bytes, bytes + length));
  }
};

class FakeBackend final : public MidiPortBackend {
public:
  FakeBackend(std::shared_ptr<FakeMidiSystem> system, MidiApi api) : mSystem(std::move(system)), mApi(api) {}
  MidiApi Api() const override { return mApi; }
  std::unique_ptr<MidiInSide> CreateIn(const std::string&, unsigned queueLimit) override
  {
    mSystem->ThrowIfFailing(Call::kCreateIn);
    return std::make_unique<FakeIn>(mSystem, queueLimit, mApi);
  }
  std::unique_ptr<MidiOutSide> CreateOut(const std::string&) override
  {
    mSystem->ThrowIfFailing(Call::kCreateOut);
    return std::make_unique<FakeOut>(mSystem, mApi);
  }

private:
  std::shared_ptr<FakeMidiSystem> mSystem;
  MidiApi mApi;
};

// Removes every entry with that name, so a name added twice disappears entirely.
void Erase(std::vector<std::string>& names, const std::string& name)
{
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

} // namespace

void FakeMidiSystem::AddInput(const std::string& name) { mInputs.push_back(name); }
void FakeMidiSystem::AddOutput(const std::string& name) { mOutputs.push_back(name); }
void FakeMidiSystem::RemoveInput(const std::string& name)
{
  Erase(mInputs, name);
  // The count rises even for a name that was never added, and it disconnects every side opened on
  // the old port.
  ++mInputGenerations[name];
}

void FakeMidiSystem::RemoveOutput(const std::string& name)
{
  Erase(mOutputs, name);
  ++mOutputGenerations[name];
}

int FakeMidiSystem::Generation(bool input, const std::string& name) const
{
  const auto& generations = input ? mInputGenerations : mOutputGenerations;
  const auto it = generations.find(name);
  // A name never removed has count 0, the same value a side stores when it opens a fresh port.
  return it == generations.end() ? 0 : it->second;
}

// Replaces any earlier failure for that call, and times 0 disarms it.
void FakeMidiSystem::Fail(Call call, std::string text, int times) { mFailures[call] = Failure{std::move(text), times}; }
void FakeMidiSystem::ClearFailures() { mFailures.clear(); }

void FakeMidiSystem::ThrowIfFailing(Call call)
{
  const auto it = mFailures.find(call);
  // A count of 0 means spent or disarmed. A negative count never counts down, so every call fails.
  if (it == mFailures.end() || it->second.times == 0)
    return;
  if (it->second.times > 0)
    --it->second.times;
  if (it->second.text.empty())
    throw 42; // not a std::exception
  throw std::runtime_error(it->second.text);
}

void FakeMidiSystem::ChangeWhileOpening(std::function<void()> change, int times)
{
  // Only one change is kept, and a new call replaces both the old change and its count.
  mChange = std::move(change);
  mChangeTimes = times;
}

void FakeMidiSystem::RunChangeWhileOpening()
{
  if (!mChange || mChangeTimes == 0)
    return;
  if (mChangeTimes > 0)
    --mChangeTimes;
  mChange();
}

void FakeMidiSystem::Deliver(const std::string& name, Message message)
{
  // Only sides open on that name with the current removal count get a copy. A full queue loses it
  // silently, so with a limit of 2 and two messages waiting, a third is dropped.
  for (OpenInput* input : mOpenInputs)
    if (input->port == name && input->generation == Generation(true, name) && input->queue.size() < input->limit)
      input->queue.push_back(message);
}

const std::vector<FakeMidiSystem::Message>& FakeMidiSystem::Sent(const std::string& name) const
{
  // A static empty list lets a name that was never sent to still return a reference that outlives
  // the call.
  static const std::vector<Message> kNone;
  const auto it = mSent.find(name);
  return it == mSent.end() ? kNone : it->second;
}

void FakeMidiSystem::ClearSent() { mSent.clear(); }

void FakeMidiSystem::Listen(const std::string& name, std::function<void(const Message&)> listener)
{
  // Listeners for one name accumulate and run in the order they were added.
  mListeners[name].push_back(std::move(listener));
}

int FakeMidiSystem::Opens(const std::string& name) const
{
  const auto it = mOpens.find(name);
  return it == mOpens.end() ? 0 : it->second;
}

void FakeMidiSystem::Unregister(OpenInput* input)
{
  // Removes every copy of the pointer. A pointer that was never registered leaves the list
  // unchanged.
  mOpenInputs.erase(std::remove(mOpenInputs.begin(), mOpenInputs.end(), input), mOpenInputs.end());
}

void FakeMidiSystem::Capture(const std::string& name, Message message)
{
  // The message is captured before the listeners run, so a listener that reads Sent already sees
  // it.
  mSent[name].push_back(message);
  const auto it = mListeners.find(name);
  if (it == mListeners.end())
    return;
  // A listener may add listeners; walk a copy.
  const auto listeners = it->second;
  for (const auto& listener : listeners)
    listener(message);
}

std::unique_ptr<MidiPortBackend> FakeMidiSystem::MakeBackend(MidiApi api)
{
  // shared_from_this needs a shared_ptr owner, and Make supplies one because the constructor is
  // private. The backend and every side it creates keep the system alive.
  return std::make_unique<FakeBackend>(shared_from_this(), api);
}

} // namespace cv9::midi
