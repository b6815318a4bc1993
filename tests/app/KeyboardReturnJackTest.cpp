// The standalone program's keyboard input on the private JACK server: a keyboard's client that
// leaves and comes back (a USB keyboard plugged back in) plays again without Preferences > Apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/AppDeviceMidi.h"
#include "app/AppHost.h"
#include "platform/Clock.h"
#include "tests/framework/app/FakeAppDevices.h"
#include "tests/framework/testhost/TestPlug.h"
#include "tests/support/Eventually.h"
#include "tools/mks/JackMidiClient.h"

namespace cv9::test {
namespace {

using cv9::testing::Eventually;

std::unique_ptr<mks::JackMidiClient> Keyboard(int& out)
{
  std::string error;
  auto client = mks::JackMidiClient::Open("cv9-return-keys", true, error);
  EXPECT_TRUE(client) << error;
  if (client)
    out = client->AddOutput("out", error);
  return client;
}

TEST(KeyboardReturnJack, AKeyboardThatLeftAndCameBackPlaysAgainWithoutApply)
{
  setenv("CV9_MIDI_API", "jack", 1);
  int port = -1;
  auto keys = Keyboard(port);
  ASSERT_TRUE(keys);
  const std::string name = keys->FullName(port);

  iplug::test::FakeAudioDriver audio;
  audio.devices = {iplug::test::StereoDevice("system")};
  iplug::test::MemorySettingsStore settings;
  settings.text = "[audio]\nindev=system\noutdev=system\nsr=48000\n[midi]\nindev=" + name + "\noutdev=off\n";
  auto plugPtr = std::make_unique<iplug::test::TestPlugAPP>(iplug::InstanceInfo{}, iplug::test::TestConfig(true));
  iplug::test::TestPlugAPP* plug = plugPtr.get();
  iplug::IPlugAPPHost::Devices devices;
  devices.audio = audio.Factory();
  devices.midi = MakeDeviceMidi();
  devices.settings = &settings;
  AppHost host(std::move(plugPtr), std::move(devices));
  host.Init();
  ASSERT_TRUE(host.TryToChangeAudio());
  ASSERT_EQ(host.MergedInputs().size(), 1u);

  std::int64_t now = 100'000;
  const auto tick = [&] {
    now += AppHost::kMidiCheckIntervalMs;
    platform::test::SetSteadyMs(now);
    host.OnTimerTick();
  };
  // A note from the keyboard reaches the plug-in's next block.
  const std::uint8_t note[] = {0x90, 60, 100};
  const auto plays = [&] {
    if (!keys->Send(port, note, sizeof note))
      return false;
    return Eventually([&] {
      plug->ClearCalls();
      audio.Run(64);
      const auto calls = plug->Calls();
      return std::find(calls.begin(), calls.end(), "Midi(0,90,60,100)") != calls.end();
    });
  };
  tick();
  ASSERT_TRUE(plays());

  // Gone and back before the next check: the same names, but no connection of ours any more.
  keys.reset();
  keys = Keyboard(port);
  ASSERT_TRUE(keys);
  EXPECT_FALSE(keys->Connected(port));
  EXPECT_TRUE(Eventually([&] {
    tick();
    return keys->Connected(port);
  }));
  EXPECT_TRUE(plays());
  EXPECT_EQ(host.MergedInputs().size(), 1u);
  EXPECT_EQ(host.mState.mMidiInDev, name);
  platform::test::UseRealSteadyClock();
}

} // namespace
} // namespace cv9::test
