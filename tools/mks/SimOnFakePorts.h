// A simulated MKS-80 wired to a pair of in-process fake MIDI ports, for the tests and for
// cv9-bridge's test option: "MKS-80 In" (its MIDI IN: an output the plug-in can open) and
// "MKS-80 Out" (its MIDI OUT: an input). What the plug-in sends reaches the unit at once; what the
// unit sends arrives at the input on the next Pump.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "midi/ports/FakeMidiPorts.h"
#include "platform/Clock.h"
#include "tools/mks/SimulatedMks80.h"

namespace cv9::mks {

class SimOnFakePorts {
public:
  static constexpr const char* kUnitIn = "MKS-80 In";
  static constexpr const char* kUnitOut = "MKS-80 Out";

  SimOnFakePorts(midi::FakeMidiSystem& system, SimOptions options) : mSystem(system), sim(std::move(options))
  {
    mSystem.AddInput(kUnitOut);
    mSystem.AddOutput(kUnitIn);
    mSystem.Listen(kUnitIn, [this](const midi::FakeMidiSystem::Message& m) { sim.Receive(m, platform::SteadyMs()); });
  }

  // The unit's side of one tick: its time moves on and what it sent arrives at our input.
  void Pump()
  {
    sim.Tick(platform::SteadyMs());
    for (auto& m : sim.TakeOutgoing())
      mSystem.Deliver(kUnitOut, std::move(m));
    for (auto& line : sim.TakeLines())
      lines.push_back(std::move(line));
  }
  bool Said(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

private:
  midi::FakeMidiSystem& mSystem;

public:
  SimulatedMks80 sim;
  // Everything the unit reported so far ("rx ...", "tx ...", "fault: ...").
  std::vector<std::string> lines;
};

} // namespace cv9::mks
