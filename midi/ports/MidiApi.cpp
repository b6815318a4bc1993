// The MIDI API choice.
#include "midi/ports/MidiApi.h"

#include "io/Logger.h"

namespace cv9::midi {

namespace {

// The three settings the environment value can select; any value other than "alsa" or "jack"
// becomes kAuto.
enum class Setting { kAuto, kAlsa, kJack };

// Matching is exact and case sensitive: "ALSA" or " jack" sets `unknown` and falls back to auto,
// while an empty value or "auto" gives auto without the flag.
Setting ReadSetting(const std::string& text, bool& unknown)
{
  unknown = false;
  if (text == "alsa")
    return Setting::kAlsa;
  if (text == "jack")
    return Setting::kJack;
  unknown = !text.empty() && text != "auto";
  return Setting::kAuto;
}

std::string JackText(const JackServerStatus& jack)
{
  return "JACK server '" + jack.name + "': " + (jack.running ? "running" : "not running");
}

} // namespace

std::string AlsaSeqStateText(const AlsaSeqStatus& status)
{
  switch (status.state) {
  case AlsaSeqState::kPresent:
    return "present";
  case AlsaSeqState::kOpenFailed:
    return "open failed (err=" + std::to_string(status.error) + ")";
  default:
    return "not present";
  }
}

MidiApiChoice ChooseMidiApi(const MidiSystemInfo& info)
{
  MidiApiChoice choice;
  const Setting setting = ReadSetting(info.ApiSetting(), choice.unknownSetting);
  std::string checked;
  // ALSA is tried first unless JACK was asked for. Under auto, a present sequencer wins even while
  // a JACK server runs, and the JACK server is then never asked.
  if (setting != Setting::kJack) {
    const AlsaSeqStatus alsa = info.AlsaSequencer();
    if (alsa.state == AlsaSeqState::kPresent) {
      choice.api = MidiApi::kAlsa;
      return choice;
    }
    checked = "ALSA sequencer: " + AlsaSeqStateText(alsa);
  }
  if (setting != Setting::kAlsa) {
    const JackServerStatus jack = info.JackServer();
    if (jack.running) {
      choice.api = MidiApi::kJack;
      return choice;
    }
    // The separator is added only after an ALSA part. Auto with neither system gives "ALSA
    // sequencer: not present; JACK server 'default': not running", and "jack" gives the JACK part
    // alone.
    checked += (checked.empty() ? "" : "; ") + JackText(jack);
  }
  choice.reason = "no MIDI API (" + checked + ")";
  return choice;
}

MidiApiChoice ChooseMidiApi()
{
  const MidiSystemInfo& info = SystemMidiInfo();
  MidiApiChoice choice = ChooseMidiApi(info);
  // ApiSetting reads the environment again, only to word the log line.
  if (choice.unknownSetting)
    Logger::Instance().Log("MidiApi: unknown CV9_MIDI_API '%s', taken as auto", info.ApiSetting().c_str());
  return choice;
}

const char* MidiApiName(MidiApi api)
{
  switch (api) {
  case MidiApi::kAlsa:
    return "alsa";
  case MidiApi::kJack:
    return "jack";
  default:
    return "none";
  }
}

RtMidi::Api ToRtMidiApi(MidiApi api)
{
  switch (api) {
  case MidiApi::kAlsa:
    return RtMidi::LINUX_ALSA;
  case MidiApi::kJack:
    return RtMidi::UNIX_JACK;
  default:
    return RtMidi::UNSPECIFIED;
  }
}

} // namespace cv9::midi
