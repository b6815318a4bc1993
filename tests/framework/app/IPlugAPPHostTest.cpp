// The standalone host with fake devices: start-up order, settings, device fallbacks, the MIDI
// rings both ways and the MIDI object failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/framework/app/FakeAppDevices.h"
#include "tests/framework/testhost/TestPlug.h"
#include "tests/framework/web/LogCapture.h"

namespace iplug::test {
namespace {

// Replaces device selection with a record of "in:"/"out:" names, counts audio error notices, and
// exposes ShutdownDevices and the MIDI output object to the tests.
class TestAppHost : public IPlugAPPHost {
public:
  using IPlugAPPHost::IPlugAPPHost;
  ~TestAppHost() override { ShutdownDevices(); }

  bool SelectMIDIDevice(ERoute direction, const std::string& name) override
  {
    selections.push_back((direction == kInput ? "in:" : "out:") + name);
    return true;
  }
  void OnAudioSettingsError() override { ++audioErrors; }
  using IPlugAPPHost::ShutdownDevices;
  IMidiOutPort* Out() { return mMidiOut.get(); }

  std::vector<std::string> selections;
  int audioErrors = 0;
};

// The fakes are declared before host, so members are destroyed in reverse and host goes first,
// while the devices it references still exist.
struct Rig {
  explicit Rig(bool instrument = true, bool noIO = false)
  {
    auto plugPtr = std::make_unique<TestPlugAPP>(InstanceInfo{}, TestConfig(instrument));
    // A plain pointer kept for inspection; the host owns the plug-in after the move.
    plug = plugPtr.get();
    IPlugAPPHost::Devices d;
    d.audio = audio.Factory();
    d.midi = std::make_unique<FakeMidiFactory>(midi);
    d.settings = &settings;
    d.streamName = "Test-Client";
    host = std::make_unique<TestAppHost>(std::move(plugPtr), std::move(d));
    // No-IO is set after construction and before Init, which is when devices would be created.
    host->SetNoIO(noIO);
  }

  FakeAudioDriver audio;
  FakeMidiSystem midi;
  MemorySettingsStore settings;
  TestPlugAPP* plug = nullptr;
  std::unique_ptr<TestAppHost> host;
};

TEST(IPlugAPPHost, InitRunsItsStepsInOrderAndWritesTheSettingsBack)
{
  Rig rig;
  // The stored MIDI input is two port names joined by a tab; it reaches SelectMIDIDevice whole, as
  // "in:Keys\tPads".
  rig.settings.text = "[midi]\nindev=Keys\tPads\noutdev=Synth\n";
  rig.midi.inputs = {"Keys", "Pads"};
  rig.host->Init();

  EXPECT_EQ(rig.host->selections, (std::vector<std::string>{"in:Keys\tPads", "out:Synth"}));
  const auto calls = rig.plug->Calls();
  const std::vector<std::string> expected = {"OnParamReset(kReset)", "OnParamReset(kReset)", "OnActivate(1)"};
  std::vector<std::string> lifecycle;
  // Keeps every call that does not start with "OnParam" plus the OnParamReset calls, so single
  // parameter notifications drop out and only the lifecycle order is compared.
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(lifecycle),
               [](const std::string& c) { return c.rfind("OnParam", 0) != 0 || c.rfind("OnParamReset", 0) == 0; });
  EXPECT_EQ(lifecycle, expected);
  EXPECT_EQ(rig.plug->GetHost(), kHostStandalone);
  EXPECT_EQ(rig.audio.created, std::vector<int>{kDriverJack});
  EXPECT_EQ(rig.midi.inputsCreated, 1);
  EXPECT_EQ(rig.midi.outputsCreated, 1);
  EXPECT_EQ(rig.host->MidiInputNames(), (std::vector<std::string>{"off", "all inputs (merged)", "Keys", "Pads"}));
  // Missing keys take the missing-key defaults, and the whole file is written back.
  EXPECT_EQ(rig.settings.writes, 1);
  // Both sections use the key "indev": the audio one took its missing-key default, the MIDI one
  // keeps the stored tab-joined names.
  EXPECT_NE(rig.settings.text->find("indev=Built-in Input\n"), std::string::npos);
  EXPECT_NE(rig.settings.text->find("indev=Keys\tPads\n"), std::string::npos);
}

TEST(IPlugAPPHost, ANewSettingsFolderIsNotReadAndGetsTheNewRecord)
{
  Rig rig;
  // PrepareFolder answers false for a folder it had to create, so the stored text is ignored
  // although present and the constructor's record is written over it.
  rig.settings.folderExists = false;
  rig.settings.text = "[audio]\ndriver=1\n";
  rig.host->ReadSettings();
  EXPECT_EQ(rig.host->mState, AppState{});
  EXPECT_EQ(*rig.settings.text, WriteAppStateIni(AppState{}));
}

TEST(IPlugAPPHost, DriverTypesAreJackAndAlsa)
{
  Rig rig;
  rig.host->mState.mAudioDriverType = kDriverAlsa;
  rig.host->TryToChangeAudioDriverType();
  rig.host->mState.mAudioDriverType = kDriverJack;
  rig.host->TryToChangeAudioDriverType();
  EXPECT_EQ(rig.audio.created, (std::vector<int>{kDriverAlsa, kDriverJack}));
  EXPECT_STREQ(AudioDriverTypeName(kDriverJack), "JACK");
  EXPECT_STREQ(AudioDriverTypeName(kDriverAlsa), "ALSA");
}

TEST(IPlugAPPHost, StoredDevicesAndRatesTheDriverDoesNotOfferAreReplacedAndWritten)
{
  // false builds the effect edition; "system" is second in the list and the only default device.
  Rig rig(false);
  rig.audio.devices = {StereoDevice("other", 48000, false), StereoDevice("system", 48000, true)};
  rig.audio.forcedBufferFrames = 256;
  rig.host->Init();
  // Stored channels count from 1: out1=3 must reach the request as first output channel 2, and
  // in1=2 as first input channel 1.
  rig.host->mState.mAudioOutChanL = 3;
  rig.host->mState.mAudioInChanL = 2;
  const int writes = rig.settings.writes;
  ASSERT_TRUE(rig.host->TryToChangeAudio());

  EXPECT_EQ(rig.host->mState.mAudioOutDev, "system") << "'Default Device' is not a device: the default is taken";
  EXPECT_EQ(rig.host->mState.mAudioInDev, "system");
  EXPECT_EQ(rig.host->mState.mAudioSR, 48000) << "a stored 44100 becomes the server's rate";
  EXPECT_EQ(rig.settings.writes, writes + 1);
  EXPECT_NE(rig.settings.text->find("sr=48000\n"), std::string::npos);
  EXPECT_EQ(rig.host->mActiveState, rig.host->mState);

  const AudioStreamRequest& r = *rig.audio.openRequest;
  // Index 1 is "system", the default, since "Default Device" matches no listed name.
  EXPECT_EQ(r.outputDevice, 1);
  EXPECT_EQ(r.inputDevice, 1);
  EXPECT_EQ(r.nOutputChannels, 2u);
  EXPECT_EQ(r.nInputChannels, 2u) << "the effect edition opens its input";
  EXPECT_EQ(r.outputFirstChannel, 2u);
  EXPECT_EQ(r.inputFirstChannel, 1u);
  EXPECT_EQ(r.sampleRate, 48000u);
  EXPECT_EQ(r.bufferFrames, 512u) << "the stored buffer size is asked for and kept";
  EXPECT_EQ(r.streamName, "Test-Client");
  // The driver forced 256 frames: the stream reports 256 while the stored 512 stays, and the
  // plug-in is reset at 64 frames, not at either of those.
  EXPECT_EQ(rig.host->StreamBufferFrames(), 256u);
  EXPECT_EQ(rig.host->mState.mBufferSize, 512);
  const auto calls = rig.plug->Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "OnReset(48000,64)"), calls.end());

  // A second start with what was written finds everything and writes nothing.
  const int after = rig.settings.writes;
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  EXPECT_EQ(rig.settings.writes, after);
}

TEST(IPlugAPPHost, TheInstrumentOpensNoInputAndNoDeviceIsAnError)
{
  Rig rig(true);
  rig.audio.devices = {StereoDevice("system")};
  rig.host->Init();
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  // The instrument asks for no input device (-1) and no input channels.
  EXPECT_EQ(rig.audio.openRequest->inputDevice, -1);
  EXPECT_EQ(rig.audio.openRequest->nInputChannels, 0u);
  EXPECT_EQ(rig.host->mState.mAudioInDev, "Default Device") << "the unused input is left as stored";

  // With no device listed the change fails, the error is reported once and no stream runs.
  rig.audio.devices.clear();
  EXPECT_FALSE(rig.host->TryToChangeAudio());
  EXPECT_EQ(rig.host->audioErrors, 1);
  EXPECT_FALSE(rig.host->AudioRunning());

  rig.audio.devices = {StereoDevice("system")};
  rig.audio.failOpen = "server gone";
  // The failure line names driver, device, rate and the driver's own text.
  LogCapture log;
  EXPECT_FALSE(rig.host->TryToChangeAudio());
  EXPECT_EQ(log.CountContaining("TryToChangeAudio: FAILED to open JACK 'system' at 48000 Hz: server gone"), 1);
}

TEST(IPlugAPPHost, AStreamThatEndsByItselfIsLoggedAndToldOnceUntilApplied)
{
  Rig rig(true);
  rig.audio.devices = {StereoDevice("system")};
  rig.host->Init();
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  LogCapture log;
  rig.host->OnTimerTick();
  EXPECT_EQ(rig.host->audioErrors, 0) << "a running stream is not a loss";

  // Lose clears the sink without the host asking; over two ticks the loss is logged and reported
  // once, and the stream rate reads 0.
  rig.audio.Lose();
  rig.host->OnTimerTick();
  rig.host->OnTimerTick();
  EXPECT_EQ(log.CountContaining("Audio: the JACK stream to 'system' ended by itself (its server went away)"), 1);
  EXPECT_EQ(rig.host->audioErrors, 1);
  EXPECT_EQ(rig.host->StreamSampleRate(), 0u);

  // Apply opens it again; closing it on purpose is no loss.
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  // Closing through the host is not a loss: no new error and no second log line.
  rig.host->CloseAudio();
  rig.host->OnTimerTick();
  EXPECT_EQ(rig.host->audioErrors, 1);
  EXPECT_EQ(log.CountContaining("ended by itself"), 1);
}

TEST(IPlugAPPHost, MidiCallbackLengthsAndFullRings)
{
  Rig rig;
  rig.audio.devices = {StereoDevice("system")};
  rig.host->Init();
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  // Calls the static callback directly, as a MIDI thread would, with the host as the user pointer.
  auto send = [&](std::vector<std::uint8_t> bytes) {
    IPlugAPPHost::MIDICallback(0.0, bytes.data(), bytes.size(), rig.host.get());
  };
  auto sysEx = [](std::size_t n) {
    std::vector<std::uint8_t> b(n, 0x10);
    b.front() = 0xF0;
    b.back() = 0xF7;
    return b;
  };
  // Expected: the empty message and the 600-byte SysEx are dropped while 512 bytes still fit;
  // SysEx messages of 4, 512, 5 and 6 bytes are kept, so the one of 7 finds its ring full.
  send({});
  send({0xC0, 5});
  send({0x90, 60, 100});
  send(sysEx(4));
  send(sysEx(512));
  send(sysEx(600));
  send(sysEx(5));
  send(sysEx(6));
  send(sysEx(7)); // the fifth before a drain
  rig.plug->ClearCalls();
  rig.audio.Run(64);
  EXPECT_EQ(rig.plug->Calls(),
            (std::vector<std::string>{"Midi(0,C0,5,0)", "Midi(0,90,60,100)", "SysEx(0,4)", "SysEx(0,512)", "SysEx(0,5)",
                                      "SysEx(0,6)", "ProcessBlock(64)"}));

  // Forty control changes exceed the ring, so after one drain the plug-in sees kMidiMsgCapacity
  // messages plus the ProcessBlock call.
  for (int i = 0; i < 40; ++i)
    send({0xB0, 1, static_cast<std::uint8_t>(i)});
  rig.plug->ClearCalls();
  rig.audio.Run(64);
  EXPECT_EQ(rig.plug->Calls().size(), static_cast<std::size_t>(IPlugAPPHost::kMidiMsgCapacity + 1))
      << "a full ring drops";
}

TEST(IPlugAPPHost, NothingIsPushedOnceExiting)
{
  Rig rig;
  rig.audio.devices = {StereoDevice("system")};
  rig.host->Init();
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  rig.host->ShutdownDevices(); // what the derived host's destructor starts with
  EXPECT_TRUE(rig.host->Exiting());
  EXPECT_FALSE(rig.host->AudioRunning()) << "audio closes first";
  const std::uint8_t note[] = {0x90, 60, 1};
  // Once exiting, the callback must push nothing; the run below would otherwise show a Midi call.
  IPlugAPPHost::MIDICallback(0.0, note, 3, rig.host.get());
  // Started again only to look into the ring.
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  rig.plug->ClearCalls();
  rig.audio.Run(64);
  EXPECT_EQ(rig.plug->Calls(), std::vector<std::string>{"ProcessBlock(64)"});
}

TEST(IPlugAPPHost, MidiOutKeepsItsOrderThroughTheRingAndSysEx)
{
  Rig rig;
  rig.midi.outputs = {"Synth"};
  rig.host->Init();
  // Opens "Synth" through the fake directly, so the output object has a port before messages go
  // out.
  rig.host->Out()->OpenPort(0, "out");
  IMidiMsg on;
  on.mStatus = 0x90;
  on.mData1 = 60;
  on.mData2 = 100;
  IMidiMsg pc;
  pc.mStatus = 0xC1;
  pc.mData1 = 7;
  // Messages from the plug-in are queued and leave only on the idle tick, in order, with the SysEx
  // in its place between them.
  EXPECT_TRUE(rig.plug->SendMidiMsg(on)); // as the audio thread does
  EXPECT_TRUE(rig.plug->SendMidiMsg(pc));
  const std::uint8_t sx[] = {0xF0, 0x41, 0xF7};
  ISysEx sysEx;
  sysEx.mData = sx;
  sysEx.mSize = 3;
  EXPECT_TRUE(rig.plug->SendSysEx(sysEx));
  EXPECT_TRUE(rig.plug->SendMidiMsg(on));
  rig.host->OnTimerTick();
  using Bytes = std::vector<std::uint8_t>;
  ASSERT_EQ(rig.midi.sent.size(), 4u);
  EXPECT_EQ(rig.midi.sent[0].second, (Bytes{0x90, 60, 100}));
  EXPECT_EQ(rig.midi.sent[1].second, (Bytes{0xC1, 7}));
  EXPECT_EQ(rig.midi.sent[2].second, (Bytes{0xF0, 0x41, 0xF7}));
  EXPECT_EQ(rig.midi.sent[3].second, (Bytes{0x90, 60, 100}));

  // Ten more than fit: the extra ones are dropped, and one tick sends exactly kMidiOutCapacity
  // messages.
  for (int i = 0; i < IPlugAPPHost::kMidiOutCapacity + 10; ++i)
    rig.plug->SendMidiMsg(on);
  rig.midi.sent.clear();
  rig.host->OnTimerTick();
  EXPECT_EQ(rig.midi.sent.size(), static_cast<std::size_t>(IPlugAPPHost::kMidiOutCapacity));
}

TEST(IPlugAPPHost, MidiObjectsThatFailAreLoggedAndNoIoCreatesNothing)
{
  struct Case {
    const char* what;
    std::optional<std::string> failIn, failOut;
    const char* line;
  };
  // Each case fails one object; the probe line then reports in=0 out=0 when the input failed and
  // in=1 out=0 when only the output failed.
  const Case cases[] = {
      {"input", "no sequencer", std::nullopt, "InitMidi: RtMidiIn creation FAILED: no sequencer"},
      {"output", std::nullopt, "no sequencer", "InitMidi: RtMidiOut creation FAILED: no sequencer"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.midi.failCreateIn = c.failIn;
    rig.midi.failCreateOut = c.failOut;
    LogCapture log;
    rig.host->Init();
    EXPECT_EQ(log.CountContaining(c.line), 1) << c.what;
    EXPECT_EQ(log.CountContaining("InitMidi: OK"), 0) << c.what;
    EXPECT_EQ(log.CountContaining(c.failIn ? "ProbeMidiIO: skipped (midi in=0 out=0)"
                                           : "ProbeMidiIO: skipped (midi in=1 out=0)"),
              1)
        << c.what;
  }

  // The second argument turns devices off: Init creates no MIDI object and no audio backend, and
  // TryToChangeAudio still answers true without any open request.
  Rig quiet(true, true);
  quiet.audio.devices = {StereoDevice("system")};
  LogCapture log;
  quiet.host->Init();
  EXPECT_TRUE(quiet.host->TryToChangeAudio());
  EXPECT_EQ(log.CountContaining("InitMidi: OK"), 0);
  EXPECT_TRUE(quiet.audio.created.empty());
  EXPECT_EQ(quiet.midi.inputsCreated + quiet.midi.outputsCreated, 0);
  EXPECT_FALSE(quiet.audio.openRequest.has_value());
}

// A plug-in that throws stops at the callback that called it: the audio callback answers silence
// and logs nothing (the audio thread never logs), the idle timer logs one line, and the next
// calls run as before.
TEST(IPlugAPPHost, APlugInFaultStaysInsideTheCallbackThatMetIt)
{
  Rig rig;
  rig.audio.devices = {StereoDevice("system")};
  rig.host->Init();
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  // An empty output never passes, so a missing run cannot pass for silence.
  const auto allAre = [](const std::vector<double>& out, double value) {
    return !out.empty() && std::all_of(out.begin(), out.end(), [&](double s) { return s == value; });
  };
  // A positive level lets the later check tell a recovered output from silence.
  const double level = rig.plug->GetParam(kLevel)->Value();
  ASSERT_GT(level, 0.0);
  LogCapture log;

  rig.plug->ThrowIn("ProcessBlock");
  std::vector<double> out;
  // The fake prefills -99.0, so all zeros means the host wrote silence itself after the fault.
  EXPECT_NO_THROW(out = rig.audio.Run(64));
  EXPECT_TRUE(allAre(out, 0.0));
  EXPECT_TRUE(log.Lines().empty());

  rig.plug->ThrowIn("OnIdle");
  EXPECT_NO_THROW(rig.host->OnTimerTick());
  EXPECT_EQ(log.CountContaining("Standalone: idle timer failed: test fault"), 1);

  // An empty name stops the faults, and the next tick and callback run normally, each calling the
  // plug-in once.
  rig.plug->ThrowIn("");
  rig.plug->ClearCalls();
  rig.host->OnTimerTick();
  EXPECT_TRUE(allAre(rig.audio.Run(64), level));
  const auto calls = rig.plug->Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ProcessBlock(64)"), 1);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("OnIdle", 0) == 0; }),
            1);
}

TEST(IPlugAPPHost, APortNameThatCannotBeReadIsLeftOut)
{
  Rig rig;
  rig.midi.inputs = {"A", "B", "C"};
  // Position 1 throws when read: "B" is left out with one log line, and later positions keep their
  // own numbers, as in in[2] = 'C'.
  rig.midi.unreadableInputs = {1};
  LogCapture log;
  rig.host->Init();
  EXPECT_EQ(log.CountContaining("InitMidi: OK"), 1);
  EXPECT_EQ(rig.host->MidiInputNames(), (std::vector<std::string>{"off", "all inputs (merged)", "A", "C"}));
  EXPECT_EQ(log.CountContaining("ProbeMidiIO: in[1] getPortName failed: name unreadable"), 1);
  EXPECT_EQ(log.CountContaining("ProbeMidiIO: in[2] = 'C'"), 1);
}

} // namespace
} // namespace iplug::test
