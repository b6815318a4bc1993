// The process's own MIDI ports under the ALSA sequencer and JACK.
#include "platform/midi/OwnMidiPorts.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/Environment.h"
#include "platform/midi/QuietJack.h"

namespace cv9::platform {

namespace {

bool AllDigits(std::string_view text)
{
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The client number of an ALSA port name "client:port C:P", or -1.
int AlsaClientOf(std::string_view portName)
{
  const std::size_t blank = portName.rfind(' ');
  if (blank == std::string_view::npos)
    return -1;
  const std::string_view address = portName.substr(blank + 1);
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon > 6 || !AllDigits(address.substr(0, colon)) ||
      !AllDigits(address.substr(colon + 1)))
    return -1;
  int client = 0;
  for (char c : address.substr(0, colon))
    client = client * 10 + (c - '0');
  return client;
}

std::mutex gMutex;
// One sequencer handle for the questions, opened at the first one (a client without ports: it
// appears in no list).
snd_seq_t* gSeq = nullptr;
bool gSeqTried = false;
std::set<std::string> gOwnJackPorts;

// The sequencer handle for the questions (gMutex held), opened at the first one.
snd_seq_t* Seq()
{
  if (!gSeqTried) {
    gSeqTried = true;
    if (snd_seq_open(&gSeq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
      gSeq = nullptr;
  }
  return gSeq;
}

// A kernel that does not tell the owner gives -1: no identity, no match (gMutex held).
bool AlsaClientIsOursLocked(snd_seq_t* seq, int client)
{
  snd_seq_client_info_t* info = nullptr;
  snd_seq_client_info_alloca(&info);
  if (snd_seq_get_any_client_info(seq, client, info) < 0)
    return false;
  return snd_seq_client_info_get_pid(info) == getpid();
}

bool AlsaClientIsOurs(int client)
{
  std::lock_guard<std::mutex> lock(gMutex);
  snd_seq_t* seq = Seq();
  return seq && AlsaClientIsOursLocked(seq, client);
}

// The address "C:P" at the end of `text` ("client:port C:P", or only "C:P").
bool AlsaAddressOf(std::string_view text, snd_seq_addr_t& address)
{
  const std::size_t blank = text.rfind(' ');
  const std::string_view last = blank == std::string_view::npos ? text : text.substr(blank + 1);
  const std::size_t colon = last.find(':');
  if (colon == std::string_view::npos || colon > 6 || last.size() - colon > 7 || !AllDigits(last.substr(0, colon)) ||
      !AllDigits(last.substr(colon + 1)))
    return false;
  int client = 0, port = 0;
  for (char c : last.substr(0, colon))
    client = client * 10 + (c - '0');
  for (char c : last.substr(colon + 1))
    port = port * 10 + (c - '0');
  if (client > 255 || port > 255)
    return false;
  address.client = static_cast<unsigned char>(client);
  address.port = static_cast<unsigned char>(port);
  return true;
}

// Calls `f` with the address of every port subscribed to `root` either way (gMutex held).
template <class F>
void ForEachAlsaSubscriber(snd_seq_t* seq, const snd_seq_addr_t& root, F&& f)
{
  for (snd_seq_query_subs_type_t type : {SND_SEQ_QUERY_SUBS_READ, SND_SEQ_QUERY_SUBS_WRITE}) {
    snd_seq_query_subscribe_t* query = nullptr;
    snd_seq_query_subscribe_alloca(&query);
    snd_seq_query_subscribe_set_root(query, &root);
    snd_seq_query_subscribe_set_type(query, type);
    snd_seq_query_subscribe_set_index(query, 0);
    // Bounded: a port has at most a few hundred subscribers.
    for (int i = 0; i < 1024 && snd_seq_query_port_subscribers(seq, query) >= 0; ++i) {
      f(*snd_seq_query_subscribe_get_addr(query));
      snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
    }
  }
}

// Our end among the subscribers of `target`: the one port of this process named `localPort`.
std::string FindOurAlsaEnd(const std::string& localPort, const std::string& target)
{
  snd_seq_addr_t root{};
  if (!AlsaAddressOf(target, root))
    return {};
  std::lock_guard<std::mutex> lock(gMutex);
  snd_seq_t* seq = Seq();
  if (!seq)
    return {};
  std::string found;
  int matches = 0;
  ForEachAlsaSubscriber(seq, root, [&](const snd_seq_addr_t& a) {
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    // The sequencer keeps at most 63 bytes of a port's name.
    if (!AlsaClientIsOursLocked(seq, a.client) || snd_seq_get_any_port_info(seq, a.client, a.port, info) < 0 ||
        localPort.substr(0, 63) != snd_seq_port_info_get_name(info))
      return;
    found = std::to_string(a.client) + ":" + std::to_string(a.port);
    ++matches;
  });
  // Two of ours on the same port under the same name (two instances): neither can be told apart.
  return matches == 1 ? found : std::string();
}

bool AlsaPortConnected(const std::string& ourEnd)
{
  snd_seq_addr_t ours{};
  if (!AlsaAddressOf(ourEnd, ours))
    return true;
  std::lock_guard<std::mutex> lock(gMutex);
  snd_seq_t* seq = Seq();
  if (!seq)
    return true;
  bool any = false;
  ForEachAlsaSubscriber(seq, ours, [&any](const snd_seq_addr_t&) { any = true; });
  return any;
}

jack_client_t* OpenJackProbe()
{
  std::string server = GetEnv("JACK_DEFAULT_SERVER");
  if (server.empty())
    server = "default";
  jack_status_t status{};
  return jack_client_open("Corvel-9-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                          server.c_str());
}

// Our end among the connections of `target`: the one port named clientName[-NN]:localPort that is
// not remembered yet.
std::string FindOurJackEnd(const std::string& clientName, const std::string& localPort, const std::string& target)
{
  QuietJack quiet;
  jack_client_t* client = OpenJackProbe();
  if (!client)
    return {};
  std::string found;
  int matches = 0;
  if (jack_port_t* port = jack_port_by_name(client, target.c_str())) {
    if (const char** connections = jack_port_get_all_connections(client, port)) {
      std::lock_guard<std::mutex> lock(gMutex);
      for (const char** c = connections; *c; ++c) {
        const std::string_view name = *c;
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos || name.substr(colon + 1) != localPort ||
            !IsClientNamed(name.substr(0, colon), clientName) || gOwnJackPorts.count(std::string(name)))
          continue;
        found = name;
        ++matches;
      }
      jack_free(connections);
    }
  }
  jack_client_close(client);
  // Two new candidates: another program of the same names joined the same port at once; neither
  // is taken for ours.
  return matches == 1 ? found : std::string();
}

} // namespace

bool IsClientNamed(std::string_view client, std::string_view own)
{
  if (client == own)
    return true;
  return client.size() > own.size() + 1 && client.substr(0, own.size()) == own && client[own.size()] == '-' &&
         AllDigits(client.substr(own.size() + 1));
}

bool IsOwnMidiPort(MidiSystem system, std::string_view portName)
{
  if (system == MidiSystem::kAlsa) {
    const int client = AlsaClientOf(portName);
    return client >= 0 && AlsaClientIsOurs(client);
  }
  std::lock_guard<std::mutex> lock(gMutex);
  return gOwnJackPorts.count(std::string(portName)) > 0;
}

std::string NoteOwnMidiPortOpened(MidiSystem system, const std::string& clientName, const std::string& localPort,
                                  const std::string& target)
{
  if (system == MidiSystem::kAlsa)
    return FindOurAlsaEnd(localPort, target);
  std::string ours = FindOurJackEnd(clientName, localPort, target);
  if (!ours.empty()) {
    std::lock_guard<std::mutex> lock(gMutex);
    gOwnJackPorts.insert(ours);
  }
  return ours;
}

void NoteOwnMidiPortClosed(const std::string& fullName)
{
  if (fullName.empty())
    return;
  std::lock_guard<std::mutex> lock(gMutex);
  gOwnJackPorts.erase(fullName);
}

bool OwnMidiPortConnected(MidiSystem system, const std::string& ourEnd)
{
  if (ourEnd.empty())
    return true;
  if (system == MidiSystem::kAlsa)
    return AlsaPortConnected(ourEnd);
  QuietJack quiet;
  jack_client_t* client = OpenJackProbe();
  if (!client)
    return true;
  bool connected = false;
  if (jack_port_t* port = jack_port_by_name(client, ourEnd.c_str())) {
    if (const char** connections = jack_port_get_all_connections(client, port)) {
      connected = connections[0] != nullptr;
      jack_free(connections);
    }
  }
  jack_client_close(client);
  return connected;
}

} // namespace cv9::platform
