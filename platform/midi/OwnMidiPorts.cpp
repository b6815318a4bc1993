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

bool AlsaClientIsOurs(int client)
{
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gSeqTried) {
    gSeqTried = true;
    if (snd_seq_open(&gSeq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
      gSeq = nullptr;
  }
  if (!gSeq)
    return false;
  snd_seq_client_info_t* info = nullptr;
  snd_seq_client_info_alloca(&info);
  if (snd_seq_get_any_client_info(gSeq, client, info) < 0)
    return false;
  // A kernel that does not tell the owner gives -1: no identity, no match.
  return snd_seq_client_info_get_pid(info) == getpid();
}

// Our end among the connections of `target`: the one port named clientName[-NN]:localPort that is
// not remembered yet.
std::string FindOurJackEnd(const std::string& clientName, const std::string& localPort, const std::string& target)
{
  std::string server = GetEnv("JACK_DEFAULT_SERVER");
  if (server.empty())
    server = "default";
  QuietJack quiet;
  jack_status_t status{};
  jack_client_t* client = jack_client_open(
      "Corvel-9-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, server.c_str());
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
  if (system != MidiSystem::kJack)
    return {};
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

} // namespace cv9::platform
