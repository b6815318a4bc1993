// The MIDI stack probe.
#include "midi/ports/MidiStackProbe.h"

#include "io/Logger.h"

#include <atomic>

namespace cv9::midi {

// Writes its lines through `line` in a fixed order: the kernel release (only when KernelRelease
// has one), the ALSA sequencer state, the JACK server, the RtMidi build, then the chosen API.
// Every fact comes from `info`, so a fake MidiSystemInfo yields a predictable transcript.
void ProbeMidiStack(const MidiSystemInfo& info, const std::function<void(const std::string&)>& line)
{
  if (const std::optional<std::string> release = info.KernelRelease())
    line("MidiStack: Linux " + *release);

  const AlsaSeqStatus alsa = info.AlsaSequencer();
  switch (alsa.state) {
  case AlsaSeqState::kPresent:
    line("MidiStack: ALSA sequencer: present (/dev/snd/seq)");
    break;
  case AlsaSeqState::kNotPresent:
    line("MidiStack: ALSA sequencer: NOT PRESENT (no /dev/snd/seq)");
    break;
  case AlsaSeqState::kOpenFailed:
    // The open error is logged as a bare number, not as text.
    line("MidiStack: ALSA sequencer: open failed (err=" + std::to_string(alsa.error) + ")");
    break;
  }

  const JackServerStatus jack = info.JackServer();
  if (jack.running)
    line("MidiStack: JACK server '" + jack.name + "': running (" + std::to_string(jack.sampleRate) + " Hz)");
  else
    line("MidiStack: JACK server '" + jack.name + "': not running");

  std::string apis;
  // The separator is added only between names: APIs A and B give "A, B", and an empty list leaves
  // nothing after "compiled APIs: ".
  for (const std::string& api : info.CompiledApis())
    apis += (apis.empty() ? "" : ", ") + api;
  line("MidiStack: RtMidi " + info.RtMidiVersion() + ", compiled APIs: " + apis);

  const std::string setting = info.ApiSetting();
  // The API is chosen from the same `info`, so the logged choice matches this system's report; an
  // empty setting is shown as "auto".
  line(std::string("MidiStack: hardware MIDI ports use ") + MidiApiName(ChooseMidiApi(info).api) +
       " (CV9_MIDI_API=" + (setting.empty() ? "auto" : setting) + ")");
}

namespace {
// Atomic, so calls from different threads each count.
std::atomic<int> gProbesRun{0};
} // namespace

int MidiStackProbesRun() { return gProbesRun.load(); }

void ProbeMidiStack()
{
  // Counted before anything is logged.
  ++gProbesRun;
  ProbeMidiStack(SystemMidiInfo(), [](const std::string& text) { Logger::Instance().Log("%s", text.c_str()); });
}

} // namespace cv9::midi
