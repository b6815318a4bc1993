// The MIDI facts of this Linux machine: the ALSA sequencer device, the JACK server, the kernel and
// the RtMidi build. Only reads; libjack's and ALSA's own messages are kept off the console.
#include "midi/ports/MidiApi.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/Environment.h"
#include "platform/midi/QuietJack.h"

namespace cv9::midi {

namespace {

constexpr const char* kAlsaSeqDevice = "/dev/snd/seq";
// Where JACK1 (Debian's build) keeps the socket of a running server: <tmpdir>/jack-<uid>/<name>.
constexpr const char* kJackTmpDir = "/dev/shm";

class LinuxMidiSystem final : public MidiSystemInfo {
public:
  std::string ApiSetting() const override { return platform::GetEnv("CV9_MIDI_API"); }

  AlsaSeqStatus AlsaSequencer() const override
  {
    AlsaSeqStatus status;
    std::error_code ec;
    if (!std::filesystem::exists(kAlsaSeqDevice, ec))
      return status;
    snd_seq_t* seq = nullptr;
    const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) {
      status.state = AlsaSeqState::kOpenFailed;
      status.error = err;
      return status;
    }
    snd_seq_close(seq);
    status.state = AlsaSeqState::kPresent;
    return status;
  }

  JackServerStatus JackServer() const override
  {
    JackServerStatus status;
    status.name = platform::GetEnv("JACK_DEFAULT_SERVER");
    if (status.name.empty())
      status.name = "default";
    // Without the server's socket no server of that name runs: libjack need not be asked (its
    // first client open in a process runs `jackd -l`, which takes tens of milliseconds).
    std::error_code ec;
    const auto socket =
        std::filesystem::path(kJackTmpDir) / ("jack-" + std::to_string(getuid())) / status.name / "jack_0";
    if (!std::filesystem::exists(socket, ec))
      return status;
    platform::QuietJack quiet;
    jack_status_t js{};
    jack_client_t* client = jack_client_open(
        "Corvel-9-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &js, status.name.c_str());
    if (!client)
      return status;
    status.running = true;
    status.sampleRate = jack_get_sample_rate(client);
    jack_client_close(client);
    return status;
  }

  std::optional<std::string> KernelRelease() const override
  {
    utsname u{};
    if (uname(&u) != 0)
      return std::nullopt;
    return std::string(u.release);
  }

  std::string RtMidiVersion() const override { return RtMidi::getVersion(); }

  // RtMidi::getCompiledApi is declared not to throw yet builds a new vector: memory running out
  // there would end the host. Each API is asked by name instead, which only compares.
  std::vector<std::string> CompiledApis() const override
  {
    std::vector<std::string> names;
    names.reserve(RtMidi::NUM_APIS);
    for (int i = RtMidi::UNSPECIFIED + 1; i < RtMidi::NUM_APIS; ++i) {
      const auto api = static_cast<RtMidi::Api>(i);
      std::string name = RtMidi::getApiName(api);
      if (!name.empty() && RtMidi::getCompiledApiByName(name) == api)
        names.push_back(std::move(name));
    }
    return names;
  }
};

} // namespace

const MidiSystemInfo& SystemMidiInfo()
{
  static const LinuxMidiSystem system;
  return system;
}

} // namespace cv9::midi
