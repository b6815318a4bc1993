// Test helpers for the CC map and MIDI learn: a plug-in whose UI preferences a test sets and whose
// patch steps are recorded, and controller messages as host MIDI.
#pragma once

#include <string>
#include <vector>

#include "midi/ccmap/MidiLearn.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {

class CcCorvel9 : public Corvel9 {
public:
  explicit CcCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}

  // What the page's preferences message does: new preferences, then the knob mode from them.
  void UsePrefs(std::string json)
  {
    SetUiPrefsJson(std::move(json));
    ApplyKnobModePref();
  }
  void UseKnobMode(const char* name) { UsePrefs(std::string("{\"knobMode\":\"") + name + "\"}"); }
  void Request(const std::string& json) { OnMidiLearnRequest(json.data(), static_cast<int>(json.size())); }

  std::vector<int> patchSteps;

protected:
  void StepPatch(int steps) override { patchSteps.push_back(steps); }
};

using CcHost = PluginHost<CcCorvel9>;

// One controller message on channel 1 in a short block.
inline void SendCc(CcHost& host, int cc, int value)
{
  const std::vector<iplug::test::HostMidi> midi{
      {0, 0xB0, static_cast<std::uint8_t>(cc), static_cast<std::uint8_t>(value)}};
  host.Process(8, midi);
}

} // namespace cv9::test
