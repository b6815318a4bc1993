// The JACK MIDI transport. Each ring holds messages as a 32-bit length followed by the bytes.
#include "tools/mks/JackMidiClient.h"

#include <jack/midiport.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace cv9::mks {

namespace {

// Capacity of each port's ring in bytes. Every queued message costs 4 bytes of length plus its own
// bytes, so a 3-byte note takes 7.
constexpr std::size_t kRingBytes = 1 << 16;

void Silent(const char*) {}

} // namespace

std::unique_ptr<JackMidiClient> JackMidiClient::Open(const std::string& name, bool exactName, std::string& error)
{
  // Sends JACK's error and info messages to a function that drops them, so only the tool's own
  // messages reach the terminal. These hooks are process-wide, not per client.
  jack_set_error_function(Silent);
  jack_set_info_function(Silent);
  std::unique_ptr<JackMidiClient> client(new JackMidiClient());
  // JackNoStartServer makes the open fail when no server runs, instead of launching one.
  int options = JackNoStartServer;
  if (exactName)
    options |= JackUseExactName;
  jack_status_t status{};
  client->mClient = jack_client_open(name.c_str(), static_cast<jack_options_t>(options), &status);
  if (!client->mClient) {
    // JACK1 reports a taken exact name as a failure to connect: a second client tells them apart.
    jack_client_t* check = jack_client_open("cv9-name-check", JackNoStartServer, &status);
    // If the check client opens, the server is up and the first failure came from the name. If it
    // also fails, the server is taken to be absent.
    error = check ? "JACK client name '" + name + "' is taken" : "JACK server not running";
    if (check)
      jack_client_close(check);
    return nullptr;
  }
  // Both callbacks get the raw client pointer and are registered before activation. The destructor
  // deactivates before anything that pointer reaches is freed.
  jack_set_process_callback(client->mClient, &JackMidiClient::Process, client.get());
  jack_on_shutdown(client->mClient, &JackMidiClient::OnShutdown, client.get());
  // On this early return the unique_ptr's destructor deactivates and closes the client that was
  // opened.
  if (jack_activate(client->mClient) != 0) {
    error = "cannot activate the JACK client";
    return nullptr;
  }
  return client;
}

JackMidiClient::~JackMidiClient()
{
  if (mClient) {
    // Deactivation stops the process callback first, so the JACK thread no longer touches the
    // rings freed below.
    jack_deactivate(mClient);
    jack_client_close(mClient);
  }
  for (int i = 0; i < mPortCount.load(); ++i)
    jack_ringbuffer_free(mPorts[static_cast<std::size_t>(i)].ring);
}

int JackMidiClient::AddPort(const std::string& shortName, bool input, std::string& error)
{
  // Only the caller's thread changes the count, so a plain load is enough here.
  const int index = mPortCount.load();
  if (index >= kMaxPorts) {
    error = "too many JACK ports";
    return -1;
  }
  jack_port_t* port = jack_port_register(mClient, shortName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                         input ? JackPortIsInput : JackPortIsOutput, 0);
  if (!port) {
    error = "cannot register JACK port '" + shortName + "'";
    return -1;
  }
  // The slot is filled before the count grows. The release store pairs with the acquire load in
  // Process, so that thread never sees a half-written port.
  mPorts[static_cast<std::size_t>(index)] = {port, jack_ringbuffer_create(kRingBytes), input};
  mPortCount.store(index + 1, std::memory_order_release);
  return index;
}

int JackMidiClient::AddInput(const std::string& shortName, std::string& error)
{
  return AddPort(shortName, true, error);
}
int JackMidiClient::AddOutput(const std::string& shortName, std::string& error)
{
  return AddPort(shortName, false, error);
}

std::string JackMidiClient::FullName(int port) const
{
  return jack_port_name(mPorts[static_cast<std::size_t>(port)].port);
}

int JackMidiClient::Connections(int port) const
{
  return jack_port_connected(mPorts[static_cast<std::size_t>(port)].port);
}

bool JackMidiClient::Connect(const std::string& source, const std::string& destination)
{
  const int r = jack_connect(mClient, source.c_str(), destination.c_str());
  // A connection that already exists counts as success, so connecting twice still returns true.
  return r == 0 || r == EEXIST;
}

bool JackMidiClient::Send(int output, const std::uint8_t* bytes, std::size_t length)
{
  const Port& p = mPorts[static_cast<std::size_t>(output)];
  const auto n = static_cast<std::uint32_t>(length);
  // Rejects input ports, and any message whose length word and bytes do not both fit now. Nothing
  // is ever written partly.
  if (p.input || jack_ringbuffer_write_space(p.ring) < sizeof n + length)
    return false;
  jack_ringbuffer_write(p.ring, reinterpret_cast<const char*>(&n), sizeof n);
  jack_ringbuffer_write(p.ring, reinterpret_cast<const char*>(bytes), length);
  return true;
}

bool JackMidiClient::Receive(int input, std::vector<std::uint8_t>& message)
{
  const Port& p = mPorts[static_cast<std::size_t>(input)];
  std::uint32_t n = 0;
  // Fewer than 4 readable bytes means not even a length is there yet.
  if (!p.input || jack_ringbuffer_read_space(p.ring) < sizeof n)
    return false;
  // The process thread writes the length before the bytes: take the message only once it is whole.
  jack_ringbuffer_peek(p.ring, reinterpret_cast<char*>(&n), sizeof n);
  // Example: a length of 10 needs 14 readable bytes. With only 12, the message is left for a later
  // call and nothing is consumed.
  if (jack_ringbuffer_read_space(p.ring) < sizeof n + n)
    return false;
  jack_ringbuffer_read_advance(p.ring, sizeof n);
  message.resize(n);
  jack_ringbuffer_read(p.ring, reinterpret_cast<char*>(message.data()), n);
  return true;
}

bool JackMidiClient::WaitUntilSent(int timeoutMs) const
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto ringsEmpty = [this] {
    // The acquire load pairs with the release in AddPort, so every port counted here is complete.
    for (int i = 0; i < mPortCount.load(std::memory_order_acquire); ++i) {
      const Port& p = mPorts[static_cast<std::size_t>(i)];
      if (!p.input && jack_ringbuffer_read_space(p.ring) > 0)
        return false;
    }
    return true;
  };
  // A message leaves its ring in one cycle and is read by the port it is connected to in that
  // cycle or the next: once the rings are empty, two more cycles end the wait.
  std::uint64_t until = 0;
  while (!ShutDown() && std::chrono::steady_clock::now() < deadline) {
    const std::uint64_t cycles = mCycles.load(std::memory_order_acquire);
    // until stays 0 until the output rings are first seen empty. cycles + 2 is never 0, so a
    // nonzero value also marks that the target is set. Example: empty at cycle 40, the wait
    // succeeds once the count reaches 42.
    if (until == 0 && ringsEmpty())
      until = cycles + 2;
    if (until != 0 && cycles >= until)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

int JackMidiClient::Process(jack_nframes_t frames, void* self)
{
  auto* client = static_cast<JackMidiClient*>(self);
  // Only ports already published by AddPort are touched; a port added during this cycle is served
  // from the next one.
  const int count = client->mPortCount.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    Port& p = client->mPorts[static_cast<std::size_t>(i)];
    void* buffer = jack_port_get_buffer(p.port, frames);
    if (p.input) {
      const jack_nframes_t count = jack_midi_get_event_count(buffer);
      for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
          continue;
        const auto n = static_cast<std::uint32_t>(event.size);
        // A message that does not fit is dropped whole.
        if (jack_ringbuffer_write_space(p.ring) < sizeof n + n)
          continue;
        jack_ringbuffer_write(p.ring, reinterpret_cast<const char*>(&n), sizeof n);
        jack_ringbuffer_write(p.ring, reinterpret_cast<const char*>(event.buffer), n);
      }
      continue;
    }
    // An output buffer must be cleared every cycle before events are reserved in it.
    jack_midi_clear_buffer(buffer);
    std::uint32_t n = 0;
    while (jack_ringbuffer_read_space(p.ring) >= sizeof n) {
      jack_ringbuffer_peek(p.ring, reinterpret_cast<char*>(&n), sizeof n);
      if (jack_ringbuffer_read_space(p.ring) < sizeof n + n)
        break;
      // Every message is placed at frame 0 of the cycle.
      jack_midi_data_t* out = jack_midi_event_reserve(buffer, 0, n);
      if (!out)
        break; // the buffer of this cycle is full: the next cycle takes it
      // The length is consumed only after the reservation succeeded, so a message that did not fit
      // stays whole at the ring's head.
      jack_ringbuffer_read_advance(p.ring, sizeof n);
      jack_ringbuffer_read(p.ring, reinterpret_cast<char*>(out), n);
    }
  }
  // Counts finished cycles for WaitUntilSent; this release pairs with its acquire load.
  client->mCycles.fetch_add(1, std::memory_order_release);
  return 0;
}

// Runs on a JACK thread when the server goes away, and only sets the flag that ShutDown and the
// simulate loop poll.
void JackMidiClient::OnShutdown(void* self) { static_cast<JackMidiClient*>(self)->mShutDown.store(true); }

} // namespace cv9::mks
