// A small JACK MIDI transport for tools and tests: one JACK client with the MIDI ports it is given,
// whole messages in and out (SysEx of any length that fits a JACK MIDI buffer), moved between the
// JACK process thread and the caller through lock-free rings. The caller's side is one thread.
// The client is active before its ports exist: a port that others can see can be connected.
#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cv9::mks {

class JackMidiClient {
public:
  static constexpr int kMaxPorts = 8;

  // An active client on the server that JACK_DEFAULT_SERVER names (never one it starts). With
  // exactName the name must be free. Nothing (and `error`) when the server does not run, the name is
  // taken or the client cannot be activated.
  static std::unique_ptr<JackMidiClient> Open(const std::string& name, bool exactName, std::string& error);
  ~JackMidiClient();
  JackMidiClient(const JackMidiClient&) = delete;
  JackMidiClient& operator=(const JackMidiClient&) = delete;

  // A port; the index for the calls below, or -1 (and `error`).
  int AddInput(const std::string& shortName, std::string& error);
  int AddOutput(const std::string& shortName, std::string& error);

  // "client:port".
  std::string FullName(int port) const;
  bool Connected(int port) const { return Connections(port) > 0; }
  int Connections(int port) const;
  bool Connect(const std::string& source, const std::string& destination);
  // Queued for the next process cycle; false when the ring is full or the port is not an output.
  bool Send(int output, const std::uint8_t* bytes, std::size_t length);
  // The next whole message that arrived on an input; false when there is none.
  bool Receive(int input, std::vector<std::uint8_t>& message);
  // Waits until every queued message has left through the server (the outputs' rings are empty and
  // the cycles that carried their last messages are over); false when `timeoutMs` passes first or
  // the server went away.
  bool WaitUntilSent(int timeoutMs) const;
  // The server went away.
  bool ShutDown() const { return mShutDown.load(); }

private:
  struct Port {
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* ring = nullptr;
    bool input = false;
  };

  JackMidiClient() = default;
  int AddPort(const std::string& shortName, bool input, std::string& error);
  static int Process(jack_nframes_t frames, void* self);
  static void OnShutdown(void* self);

  jack_client_t* mClient = nullptr;
  // The process thread sees the ports up to mPortCount, each complete before the count grows.
  std::array<Port, kMaxPorts> mPorts{};
  std::atomic<int> mPortCount{0};
  std::atomic<bool> mShutDown{false};
  // Process cycles run so far.
  std::atomic<std::uint64_t> mCycles{0};
};

} // namespace cv9::mks
