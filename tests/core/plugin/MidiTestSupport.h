// Test helpers for the plug-in's MIDI-map files, hardware ports and MKS-80 exchange: fake ports as
// the process's port backend, scripted dialogs, a plug-in whose protected port entry points the
// test may call, and a simulated MKS-80 wired to a fake port pair.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "midi/ports/FakeMidiPorts.h"
#include "midi/ports/MidiPortIo.h"
#include "platform/Clock.h"
#include "platform/fake/FakeEditorPlatform.h"
#include "tests/core/plugin/PluginTestSupport.h"
#include "tools/mks/SimulatedMks80.h"

namespace cv9::test {

// A fake MIDI system as the process's port backend while it lives; declare it before the host.
class FakePortsScope {
public:
  FakePortsScope()
  {
    midi::SetMidiPortBackendFactory([s = system] { return s->MakeBackend(); });
  }
  ~FakePortsScope() { midi::SetMidiPortBackendFactory({}); }
  FakePortsScope(const FakePortsScope&) = delete;
  FakePortsScope& operator=(const FakePortsScope&) = delete;

  std::shared_ptr<midi::FakeMidiSystem> system = midi::FakeMidiSystem::Make();
};

class MidiCorvel9 : public Corvel9 {
public:
  explicit MidiCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}
  using Corvel9Core::MidiPorts;
  using Corvel9Core::MidiPortSelect;
  using Corvel9Core::SendMks80Sysex;
  void Request(const std::string& json) { OnMidiLearnRequest(json.data(), static_cast<int>(json.size())); }
  bool Action(const std::string& operation, const nlohmann::json& request = nlohmann::json::object())
  {
    return HandleMksPresetAction(operation, request);
  }
  void Select(const std::string& direction, const std::string& name)
  {
    MidiPortSelect(nlohmann::json{{"direction", direction}, {"name", name}}.dump());
  }
};

template <class Plug = MidiCorvel9>
struct BasicMidiRig {
  explicit BasicMidiRig(typename PluginHost<Plug>::Seed seed = {}) : host(48000.0, 512, std::move(seed))
  {
    platform::EditorPlatform editorPlatform;
    editorPlatform.dialogs = &dialogs;
    host.UsePlatform(editorPlatform);
    // The editor's window, without loading the page into it: page messages reach the log.
    host.P().OpenWindow(&parent);
    host.Page().Clear();
  }

  // The JSON messages on one tag, in order.
  std::vector<nlohmann::json> Json(int msgTag = kMsgTagPresetActionResult)
  {
    std::vector<nlohmann::json> out;
    for (const auto& m : host.Page().Messages(msgTag))
      out.push_back(nlohmann::json::parse(m.PayloadText()));
    return out;
  }
  std::vector<std::string> Texts(int msgTag = kMsgTagPresetActionResult)
  {
    std::vector<std::string> out;
    for (const auto& m : host.Page().Messages(msgTag))
      out.push_back(m.PayloadText());
    return out;
  }

  FakePortsScope ports;
  platform::fake::ScriptedFileDialogs dialogs;
  PluginHost<Plug> host;
  iplug::test::FakeParent parent{1180, 760, 1.0};
};
using MidiRig = BasicMidiRig<>;

// A simulated MKS-80 on the fake ports "MKS-80 In" (its MIDI IN: our output) and "MKS-80 Out".
class SimOnFakePorts {
public:
  static constexpr const char* kUnitIn = "MKS-80 In";
  static constexpr const char* kUnitOut = "MKS-80 Out";

  SimOnFakePorts(midi::FakeMidiSystem& system, mks::SimOptions options) : mSystem(system), sim(std::move(options))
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
  mks::SimulatedMks80 sim;
  // Everything the unit reported so far ("rx ...", "tx ...", "fault: ...").
  std::vector<std::string> lines;
};

} // namespace cv9::test
