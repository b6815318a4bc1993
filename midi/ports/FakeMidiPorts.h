// An in-process stand-in for the computer's MIDI ports, for tests and tools: named ports that a
// test adds and removes, exceptions on demand for every library call, a capture of what was sent,
// a queue of what arrives, and listeners on output ports, so that a simulated device can answer
// what it is sent. Single-threaded, like the UI thread that drives MidiPortIo.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi/ports/MidiPortBackend.h"

namespace cv9::midi {

class FakeMidiSystem : public std::enable_shared_from_this<FakeMidiSystem> {
public:
  enum class Call { kCreateIn, kCreateOut, kOpen, kClose, kList, kPoll, kSend };
  using Message = std::vector<std::uint8_t>;

  static std::shared_ptr<FakeMidiSystem> Make() { return std::shared_ptr<FakeMidiSystem>(new FakeMidiSystem()); }

  // Ports in the order they were added. An input port is one our input side can open (a
  // device's MIDI out); an output port one our output side can open. As on JACK and ALSA, a port
  // that is removed takes its connections along: a side open on it stays open but hears and
  // reaches nothing, also after a port of that name is added again, until it is opened again.
  void AddInput(const std::string& name);
  void AddOutput(const std::string& name);
  void RemoveInput(const std::string& name);
  void RemoveOutput(const std::string& name);

  // The next `times` calls of that kind (every direction) throw std::runtime_error(text), or, with
  // an empty text, an exception that is not a std::exception. times < 0: every call.
  void Fail(Call call, std::string text, int times = 1);
  void ClearFailures();

  // Queues a message on input port `name` for every input side that has it open (the queue drops
  // what passes its limit, as the library does).
  void Deliver(const std::string& name, Message message);
  // Every message sent to output port `name`, in order.
  const std::vector<Message>& Sent(const std::string& name) const;
  void ClearSent();
  // Called with each message sent to output port `name`, after it was captured.
  void Listen(const std::string& name, std::function<void(const Message&)> listener);

  // Runs `change` (adding or removing ports) inside the next `times` port openings, before the
  // port is taken by its place in the list: devices that come and go between a lookup and the
  // opening. times < 0: every opening.
  void ChangeWhileOpening(std::function<void()> change, int times = 1);

  // How often a port of that name was opened, either direction.
  int Opens(const std::string& name) const;

  // A backend whose objects share this system; it reports `api` (JACK by default). As RtMidi does,
  // a name asked for past the end of the list is empty, and opening a place past the end throws
  // under ALSA but under JACK reports the port open with nothing connected.
  std::unique_ptr<MidiPortBackend> MakeBackend(MidiApi api = MidiApi::kJack);

  // For the fake's own port objects.
  struct OpenInput {
    std::string port;
    int generation = 0;
    unsigned limit;
    std::deque<Message> queue;
  };
  // Counts the removals of that port: a side is connected while it is the one it opened.
  int Generation(bool input, const std::string& name) const;
  void ThrowIfFailing(Call call);
  void RunChangeWhileOpening();
  const std::vector<std::string>& Ports(bool input) const { return input ? mInputs : mOutputs; }
  void NoteOpen(const std::string& name) { ++mOpens[name]; }
  void Register(OpenInput* input) { mOpenInputs.push_back(input); }
  void Unregister(OpenInput* input);
  void Capture(const std::string& name, Message message);

private:
  FakeMidiSystem() = default;
  struct Failure {
    std::string text;
    int times;
  };
  std::vector<std::string> mInputs;
  std::vector<std::string> mOutputs;
  std::map<Call, Failure> mFailures;
  std::map<std::string, std::vector<Message>> mSent;
  std::map<std::string, std::vector<std::function<void(const Message&)>>> mListeners;
  std::map<std::string, int> mOpens;
  std::map<std::string, int> mInputGenerations;
  std::map<std::string, int> mOutputGenerations;
  std::function<void()> mChange;
  int mChangeTimes = 0;
  std::vector<OpenInput*> mOpenInputs;
};

} // namespace cv9::midi
