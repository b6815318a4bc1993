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
#include "platform/fake/FakeEditorPlatform.h"
#include "tests/core/plugin/PluginTestSupport.h"
#include "tools/mks/SimOnFakePorts.h"

namespace cv9::test {

using mks::SimOnFakePorts;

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
    // The editor's window with its page loaded (the plug-in sends a page nothing before), and
    // without the start-up push: each test sees only the answers to what it does.
    host.P().OpenWindow(&parent);
    host.View().Ready();
    host.View().PageLoaded();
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

} // namespace cv9::test
