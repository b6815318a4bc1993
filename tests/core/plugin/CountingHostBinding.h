// A host binding that keeps nothing and only counts the MIDI sent out: for measuring the audio
// path, where the test host's recording binding would allocate.
#pragma once

#include "framework/plugin/IHostBinding.h"

namespace cv9::test {

class CountingHostBinding final : public iplug::IHostBinding {
public:
  void InformHostOfParamChange(int, double) override {}
  void BeginInformHostOfParamChange(int) override {}
  void EndInformHostOfParamChange(int) override {}
  void ParametersDirty() override {}
  bool ResizeView(int, int) override { return false; }
  bool SendMidiOut(const iplug::IMidiMsg&) override { return ++midiOut > 0; }
  bool SendSysExOut(const iplug::ISysEx&) override { return false; }
  int midiOut = 0;
};

} // namespace cv9::test
