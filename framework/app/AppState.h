// The standalone host's device settings and their file, "settings.ini": a profile file with the
// sections [audio] and [midi]. Reading is forgiving (names case-insensitive, blanks around "="
// ignored, a number that does not parse or lies outside its range takes the default); writing
// always produces the whole file from one record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace iplug {

// The audio driver types a record can name.
enum EAudioDriverType { kDriverJack = 0, kDriverAlsa = 1, kNumDriverTypes = 2 };

// "JACK" or "ALSA" (what the Preferences dialog shows).
const char* AudioDriverTypeName(int driverType);

// Buffer sizes offered, in frames.
inline constexpr int kBufferSizes[] = {32, 64, 96, 128, 192, 256, 512, 1024, 2048, 4096, 8192};

struct AppState {
  int mAudioDriverType = kDriverJack;
  std::string mAudioInDev = "Default Device";
  std::string mAudioOutDev = "Default Device";
  int mAudioInChanL = 1;
  int mAudioInChanR = 2;
  int mAudioOutChanL = 1;
  int mAudioOutChanR = 2;
  int mBufferSize = 512;
  int mAudioSR = 44100;
  // "off" (or empty), "all inputs (merged)", one port name, or several joined by TAB characters.
  std::string mMidiInDev = "off";
  std::string mMidiOutDev = "off";
  // 0 is "all", else 1..16. Stored and shown only.
  int mMidiInChan = 0;
  int mMidiOutChan = 0;

  bool operator==(const AppState&) const = default;
  // The members that decide how the audio stream is opened.
  bool SameAudio(const AppState& other) const;
  bool SameMidi(const AppState& other) const;
};

// Parses the file's text. Keys that are missing take the defaults of a missing key ("Built-in
// Input", "no input", ...), which differ from those of a new record. Each value that was present
// but not usable is described in `problems` (when given) and takes the default.
AppState ReadAppStateIni(std::string_view text, std::vector<std::string>* problems = nullptr);

// The whole file, LF line ends. Line breaks inside a name cannot be stored and become blanks.
std::string WriteAppStateIni(const AppState& state);

} // namespace iplug
