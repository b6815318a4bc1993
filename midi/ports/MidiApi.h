// Which MIDI system the program's RtMidi objects use on Linux. CV9_MIDI_API chooses "alsa",
// "jack" or "auto" (unset, empty or any other value): auto takes the ALSA sequencer when it opens,
// else the JACK server that JACK_DEFAULT_SERVER names when it runs, else none. RtMidi objects are
// always created with the chosen API, and never for JACK without a running server: RtMidi's JACK
// objects construct without one and then crash the process when a port is opened.
#pragma once

#include <rtmidi/RtMidi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cv9::midi {

enum class MidiApi { kNone, kAlsa, kJack };

enum class AlsaSeqState { kPresent, kNotPresent, kOpenFailed };

struct AlsaSeqStatus {
  AlsaSeqState state = AlsaSeqState::kNotPresent;
  int error = 0; // the ALSA error code of a failed open
};

struct JackServerStatus {
  std::string name; // JACK_DEFAULT_SERVER, "default" when unset or empty
  bool running = false;
  std::uint32_t sampleRate = 0;
};

// What the machine offers. Each call looks again (a server may start or stop meanwhile); nothing
// is changed by asking. Tests use a fake.
class MidiSystemInfo {
public:
  virtual ~MidiSystemInfo() = default;
  // The value of CV9_MIDI_API as set (empty when unset).
  virtual std::string ApiSetting() const = 0;
  virtual AlsaSeqStatus AlsaSequencer() const = 0;
  virtual JackServerStatus JackServer() const = 0;
  // The kernel release, nothing when it cannot be read.
  virtual std::optional<std::string> KernelRelease() const = 0;
  virtual std::string RtMidiVersion() const = 0;
  // RtMidi's short names of the APIs it was built with ("alsa", "jack", ...).
  virtual std::vector<std::string> CompiledApis() const = 0;
};

// This machine.
const MidiSystemInfo& SystemMidiInfo();

struct MidiApiChoice {
  MidiApi api = MidiApi::kNone;
  // Why there is none, e.g. "no MIDI API (ALSA sequencer: not present; JACK server 'default':
  // not running)"; empty when an API was chosen.
  std::string reason;
  // CV9_MIDI_API was set to something other than "alsa", "jack" or "auto" and taken as auto.
  bool unknownSetting = false;
};

MidiApiChoice ChooseMidiApi(const MidiSystemInfo& info);
// The choice on this machine; an unknown CV9_MIDI_API value is logged.
MidiApiChoice ChooseMidiApi();

// "alsa", "jack" or "none".
const char* MidiApiName(MidiApi api);
// The RtMidi API to create objects with; UNSPECIFIED only for kNone, which must create none.
RtMidi::Api ToRtMidiApi(MidiApi api);

// "present", "not present" or "open failed (err=N)": how the choice and its reasons word it.
std::string AlsaSeqStateText(const AlsaSeqStatus& status);

} // namespace cv9::midi
