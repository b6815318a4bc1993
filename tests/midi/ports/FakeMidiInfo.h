// Test helper: MIDI system facts chosen by the test, counting how often the JACK server was asked.
#pragma once

#include "midi/ports/MidiApi.h"

namespace cv9::testing {

class FakeMidiInfo final : public midi::MidiSystemInfo {
public:
  std::string setting;
  midi::AlsaSeqStatus alsa;
  midi::JackServerStatus jack{"default", false, 0};
  std::optional<std::string> kernel = "6.1.0-test";
  mutable int jackQueries = 0;

  std::string ApiSetting() const override { return setting; }
  midi::AlsaSeqStatus AlsaSequencer() const override { return alsa; }
  midi::JackServerStatus JackServer() const override
  {
    ++jackQueries;
    return jack;
  }
  std::optional<std::string> KernelRelease() const override { return kernel; }
  std::string RtMidiVersion() const override { return "5.0.0"; }
  std::vector<std::string> CompiledApis() const override { return {"alsa", "jack"}; }
};

} // namespace cv9::testing
