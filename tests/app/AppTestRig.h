// The program's host on fake devices with the framework's test plug-in.
#pragma once

#include <memory>

#include "app/AppHost.h"
#include "tests/framework/app/FakeAppDevices.h"
#include "tests/framework/testhost/TestPlug.h"

namespace cv9::test {

struct AppRig {
  // Member order matters here: audio, midi and settings are declared before host, so they exist
  // before host is built from them and are destroyed only after it. The audio device list is
  // filled after construction but before Start runs Init.
  explicit AppRig(bool instrument = true)
  {
    auto plugPtr =
        std::make_unique<iplug::test::TestPlugAPP>(iplug::InstanceInfo{}, iplug::test::TestConfig(instrument));
    plug = plugPtr.get();
    iplug::IPlugAPPHost::Devices d;
    d.audio = audio.Factory();
    d.midi = std::make_unique<iplug::test::FakeMidiFactory>(midi);
    d.settings = &settings;
    host = std::make_unique<AppHost>(std::move(plugPtr), std::move(d));
    audio.devices = {iplug::test::StereoDevice("system")};
  }

  // Init with these stored MIDI choices.
  void Start(const std::string& midiIn, const std::string& midiOut = "off")
  {
    // The stored settings must be in place before Init reads them; midiIn and midiOut go in
    // verbatim, so any name, including one no fake port has, is stored as given.
    settings.text =
        "[audio]\nindev=system\noutdev=system\nsr=48000\n[midi]\nindev=" + midiIn + "\noutdev=" + midiOut + "\n";
    host->Init();
  }

  // Names come back in the order MergedInputs holds them, one per merged input.
  std::vector<std::string> MergedNames() const
  {
    std::vector<std::string> names;
    for (const auto& m : host->MergedInputs())
      names.push_back(m.name);
    return names;
  }

  iplug::test::FakeAudioDriver audio;
  iplug::test::FakeMidiSystem midi;
  iplug::test::MemorySettingsStore settings;
  // Non-owning: the plug-in is owned by host once plugPtr is moved in, so this pointer is valid
  // only while host lives.
  iplug::test::TestPlugAPP* plug = nullptr;
  std::unique_ptr<AppHost> host;
};

} // namespace cv9::test
