// Reading and writing "settings.ini".
#include "framework/app/AppState.h"

#include <algorithm>
#include <charconv>

#include "framework/app/ProfileText.h"

namespace iplug {
namespace {

// A pointer to a member lets one loop fill every integer field. min and max are inclusive bounds.
struct IntKey {
  const char* section;
  const char* key;
  int AppState::*member;
  int defaultValue;
  int min;
  int max;
};

// Ranges: channels are 1-based device channels; 0 is "all" for the MIDI channels.
constexpr IntKey kIntKeys[] = {
    {"audio", "driver", &AppState::mAudioDriverType, kDriverJack, 0, kNumDriverTypes - 1},
    {"audio", "in1", &AppState::mAudioInChanL, 1, 1, 1024},
    {"audio", "in2", &AppState::mAudioInChanR, 2, 1, 1024},
    {"audio", "out1", &AppState::mAudioOutChanL, 1, 1, 1024},
    {"audio", "out2", &AppState::mAudioOutChanR, 2, 1, 1024},
    {"audio", "buffer", &AppState::mBufferSize, 512, 32, 8192},
    {"audio", "sr", &AppState::mAudioSR, 44100, 1000, 768000},
    {"midi", "inchan", &AppState::mMidiInChan, 0, 0, 16},
    {"midi", "outchan", &AppState::mMidiOutChan, 0, 0, 16},
};

// missingValue applies only when the key is absent. A text value that is present is always taken
// as written.
struct TextKey {
  const char* section;
  const char* key;
  std::string AppState::*member;
  const char* missingValue;
};

constexpr TextKey kTextKeys[] = {
    {"audio", "indev", &AppState::mAudioInDev, "Built-in Input"},
    {"audio", "outdev", &AppState::mAudioOutDev, "Built-in Output"},
    {"midi", "indev", &AppState::mMidiInDev, "no input"},
    {"midi", "outdev", &AppState::mMidiOutDev, "no output"},
};

// from_chars does not accept a leading '+', so one is skipped here. The whole text must be
// consumed: "+512" gives 512, while "512 ", "+" and "" fail. A value beyond int's range fails with
// result_out_of_range.
bool ParseInt(const std::string& text, int& value)
{
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+')
    ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last && first != last;
}

bool IsOfferedBufferSize(int frames)
{
  // The value must equal one of the offered sizes exactly; no rounding to a near size is done.
  return std::find(std::begin(kBufferSizes), std::end(kBufferSizes), frames) != std::end(kBufferSizes);
}

std::string OneLine(std::string text)
{
  // Both CR and LF become blanks, so a name cannot split its key's line: "a\r\nb" is written as "a
  // b".
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

} // namespace

// Any value other than kDriverAlsa is named "JACK", including out-of-range ones.
const char* AudioDriverTypeName(int driverType) { return driverType == kDriverAlsa ? "ALSA" : "JACK"; }

bool AppState::SameAudio(const AppState& o) const
{
  return mAudioDriverType == o.mAudioDriverType && mAudioInDev == o.mAudioInDev && mAudioOutDev == o.mAudioOutDev &&
         mAudioInChanL == o.mAudioInChanL && mAudioInChanR == o.mAudioInChanR && mAudioOutChanL == o.mAudioOutChanL &&
         mAudioOutChanR == o.mAudioOutChanR && mBufferSize == o.mBufferSize && mAudioSR == o.mAudioSR;
}

bool AppState::SameMidi(const AppState& o) const
{
  return mMidiInDev == o.mMidiInDev && mMidiOutDev == o.mMidiOutDev && mMidiInChan == o.mMidiInChan &&
         mMidiOutChan == o.mMidiOutChan;
}

AppState ReadAppStateIni(std::string_view text, std::vector<std::string>* problems)
{
  const ProfileText ini(text);
  AppState state;
  for (const TextKey& k : kTextKeys)
    state.*k.member = ini.Get(k.section, k.key).value_or(k.missingValue);
  for (const IntKey& k : kIntKeys) {
    // The default is stored before the key is looked up, so a missing key needs no other branch.
    // The integer defaults equal those of a new record.
    state.*k.member = k.defaultValue;
    const std::optional<std::string> raw = ini.Get(k.section, k.key);
    int value = 0;
    if (!raw)
      continue;
    // The buffer size must also be an offered one. For example "100" lies inside 32..8192 but is
    // refused, and the problem reads "[audio] buffer='100' is not usable, taking 512".
    const bool usable = ParseInt(*raw, value) && value >= k.min && value <= k.max &&
                        (k.member != &AppState::mBufferSize || IsOfferedBufferSize(value));
    if (usable)
      state.*k.member = value;
    else if (problems)
      problems->push_back(std::string("[") + k.section + "] " + k.key + "='" + *raw + "' is not usable, taking " +
                          std::to_string(k.defaultValue));
  }
  return state;
}

std::string WriteAppStateIni(const AppState& s)
{
  // The sections and keys are always written in this fixed order. The driver is written as its
  // number, which the reader checks against 0..kNumDriverTypes-1.
  std::string out = "[audio]\n";
  auto put = [&out](const char* key, const std::string& value) { out += key + std::string("=") + value + "\n"; };
  put("driver", std::to_string(s.mAudioDriverType));
  put("indev", OneLine(s.mAudioInDev));
  put("outdev", OneLine(s.mAudioOutDev));
  put("in1", std::to_string(s.mAudioInChanL));
  put("in2", std::to_string(s.mAudioInChanR));
  put("out1", std::to_string(s.mAudioOutChanL));
  put("out2", std::to_string(s.mAudioOutChanR));
  put("buffer", std::to_string(s.mBufferSize));
  put("sr", std::to_string(s.mAudioSR));
  out += "\n[midi]\n";
  put("indev", OneLine(s.mMidiInDev));
  put("outdev", OneLine(s.mMidiOutDev));
  put("inchan", std::to_string(s.mMidiInChan));
  put("outchan", std::to_string(s.mMidiOutChan));
  return out;
}

} // namespace iplug
