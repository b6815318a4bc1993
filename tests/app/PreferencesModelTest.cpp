// The Preferences dialog's logic on fake devices: the MIDI tick list, the output, the audio
// choices and the three buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/MidiInputNames.h"
#include "app/PreferencesModel.h"
#include "midi/ports/FakeMidiPorts.h"
#include "midi/ports/MidiPortIo.h"
#include "tests/app/AppTestRig.h"
#include "tests/framework/web/LogCapture.h"

namespace cv9::test {
namespace {

using Names = std::vector<std::string>;

// Collects the names of the ticked entries in list order, so a chosen but missing input shows up
// last. It returns an empty vector when nothing is ticked or nothing is listed.
std::vector<std::string> Ticked(const PreferencesView& view)
{
  Names names;
  for (const auto& item : view.midiInputs)
    if (item.checked)
      names.push_back(item.name);
  return names;
}

// The four inputs include "virtual input", the one that merging all inputs leaves unticked. The
// fields mksIn and mksOut tell the model which ports the MKS-80 connection holds.
struct PrefsRig : AppRig {
  explicit PrefsRig(bool instrument = true) : AppRig(instrument)
  {
    // Tests tick by index, so the order matters: 0 is Keys, 1 is virtual input, 2 is Mks:out and 3
    // is Pads. A chosen input that is absent is listed after them, at index 4.
    midi.inputs = {"Keys", "virtual input", "Mks:out", "Pads"};
    midi.outputs = {"Synth", "Mks:in"};
  }
  // The lambdas read mksIn and mksOut at each call, not when the model is built, so a test may set
  // them after Open, as TheMidiOutput does. They capture this, so the model must not outlive the
  // rig.
  PreferencesModel Model()
  {
    return PreferencesModel(
        *host, [this] { return mksIn; }, [this] { return mksOut; });
  }
  // Empty means the MKS-80 connection holds no port. A busy port equal to one of these gives
  // kMks80 instead of kGeneric, as the two cases of TickingInputs show.
  std::string mksIn, mksOut;
};

TEST(PreferencesModel, AllInputsMergedTicksEveryInputButAVirtualOne)
{
  PrefsRig rig;
  // With every input merged, the view shows one tick per real port. The off choice and the merged
  // choice are not rows, so there are four rows, with the virtual one unticked.
  rig.Start(kAllMidiInputs);
  PreferencesModel model = rig.Model();
  model.Open();
  EXPECT_EQ(Ticked(model.View()), (Names{"Keys", "Mks:out", "Pads"}));
  EXPECT_EQ(model.View().midiInputs.size(), 4u) << "off and the merged entry are not listed";
}

TEST(PreferencesModel, TickingInputs)
{
  struct Case {
    const char* what;
    std::string mksIn;
    PortWarning warning;
  };
  // Both cases make Mks:out busy. Only mksIn differs, and it alone decides whether the warning
  // names the MKS-80 connection.
  const Case cases[] = {{"held by the MKS-80 connection", "Mks:out", PortWarning::kMks80},
                        {"held by something else", "", PortWarning::kGeneric}};
  for (const Case& c : cases) {
    PrefsRig rig;
    rig.midi.busyPorts = {"Mks:out"};
    rig.mksIn = c.mksIn;
    rig.Start("Keys");
    PreferencesModel model = rig.Model();
    model.Open();
    ASSERT_EQ(Ticked(model.View()), Names{"Keys"});
    // Index 3 is Pads, which is free, so the tick succeeds. The stored value is the ticked names
    // joined by tabs in list order: "Keys\tPads".
    EXPECT_EQ(model.SetMidiInputChecked(3, true), PortWarning::kNone) << c.what;
    EXPECT_EQ(rig.host->mState.mMidiInDev, "Keys\tPads") << c.what;

    // The write count is taken just before the failing tick, to show that a tick which opens
    // nothing still writes the file exactly once.
    const int writes = rig.settings.writes;
    // Index 2 is Mks:out, which is busy. The tick returns the case's warning, the row goes back to
    // unticked, and the stored list keeps only the ports that opened.
    EXPECT_EQ(model.SetMidiInputChecked(2, true), c.warning) << c.what;
    EXPECT_EQ(Ticked(model.View()), (Names{"Keys", "Pads"})) << c.what << ": the port that failed is unticked";
    EXPECT_EQ(rig.host->mState.mMidiInDev, "Keys\tPads") << c.what << ": only what opened is stored";
    EXPECT_EQ(rig.settings.writes, writes + 1) << c.what;
    EXPECT_NE(rig.settings.text->find("indev=Keys\tPads\n"), std::string::npos) << c.what;
  }
  // The texts are matched by substring, so the wording around these phrases may change.
  EXPECT_NE(std::string(PortWarningText(PortWarning::kMks80)).find("MKS-80 connection"), std::string::npos);
  EXPECT_NE(std::string(PortWarningText(PortWarning::kGeneric)).find("already in use"), std::string::npos);
}

TEST(PreferencesModel, UntickingEveryInputStoresOff)
{
  PrefsRig rig;
  // Unticking index 0 (Keys) and index 3 (Pads) leaves nothing ticked. That is stored as "off",
  // not as an empty string, and no input stays merged.
  rig.Start("Keys\tPads");
  PreferencesModel model = rig.Model();
  model.Open();
  model.SetMidiInputChecked(0, false);
  model.SetMidiInputChecked(3, false);
  EXPECT_EQ(rig.host->mState.mMidiInDev, "off");
  EXPECT_NE(rig.settings.text->find("[midi]\nindev=off\n"), std::string::npos);
  EXPECT_TRUE(rig.host->MergedInputs().empty());
}

// A chosen keyboard that is unplugged (or renamed) is listed after the present ports, greyed and
// ticked, and stays chosen through other ticks until it is unticked; it opens again when it is back.
TEST(PreferencesModel, AMissingInputIsShownAndStaysChosenUntilUnticked)
{
  PrefsRig rig;
  // Gone:out is not among the rig's inputs, so the view lists the four present ports plus one
  // missing row: 5 in all.
  rig.Start("Keys\tGone:out\tPads");
  PreferencesModel model = rig.Model();
  model.Open();
  ASSERT_EQ(model.View().midiInputs.size(), 5u);
  const auto& missing = model.View().midiInputs.back();
  EXPECT_EQ(missing.name, "Gone:out");
  EXPECT_TRUE(missing.checked);
  EXPECT_TRUE(missing.missing);
  // The bound stops before the last row, which is the missing one; every other row must be
  // present.
  for (std::size_t i = 0; i + 1 < model.View().midiInputs.size(); ++i)
    EXPECT_FALSE(model.View().midiInputs[i].missing) << model.View().midiInputs[i].name;

  // Another tick: no warning for the missing one, and it is stored with the open ones.
  EXPECT_EQ(model.SetMidiInputChecked(0, false), PortWarning::kNone);
  // The stored order follows the list, missing row last. "Keys\tGone:out\tPads" with Keys unticked
  // becomes "Pads\tGone:out", not "Gone:out\tPads".
  EXPECT_EQ(Ticked(model.View()), (Names{"Pads", "Gone:out"}));
  EXPECT_EQ(rig.host->mState.mMidiInDev, "Pads\tGone:out");
  EXPECT_NE(rig.settings.text->find("indev=Pads\tGone:out\n"), std::string::npos);

  // Back, it plays without Apply (the host's check); unticked, it is forgotten and leaves the list.
  rig.midi.inputs.push_back("Gone:out");
  // While Gone:out is still chosen, the reconnect check opens it once it reappears and returns
  // true here.
  EXPECT_TRUE(rig.host->ReconnectMidiInputs());
  EXPECT_EQ(rig.MergedNames(), (Names{"Pads", "Gone:out"}));
  rig.midi.Unplug("Gone:out");
  EXPECT_TRUE(rig.host->ReconnectMidiInputs());
  // After Unplug the port is absent again, so index 4 is still the missing row. Unticking it
  // removes the row and drops the name from the stored list.
  EXPECT_EQ(model.SetMidiInputChecked(4, false), PortWarning::kNone);
  EXPECT_EQ(model.View().midiInputs.size(), 4u);
  EXPECT_EQ(rig.host->mState.mMidiInDev, "Pads");
  rig.midi.inputs.push_back("Gone:out");
  // The name is forgotten, so its return opens nothing and the check returns false.
  EXPECT_FALSE(rig.host->ReconnectMidiInputs());
  EXPECT_EQ(rig.MergedNames(), Names{"Pads"});
}

TEST(PreferencesModel, TheMidiOutput)
{
  PrefsRig rig;
  // The stored output "Gone" is not among the rig's outputs.
  rig.Start("off", "Gone");
  PreferencesModel model = rig.Model();
  model.Open();
  // Off always comes first, then the outputs in the backend's order, so index 1 is Synth and index
  // 2 is Mks:in.
  EXPECT_EQ(model.View().midiOutput.items, (Names{"off", "Synth", "Mks:in"}));
  EXPECT_EQ(model.View().midiOutput.selected, 0) << "a stored output that is gone shows as off";
  EXPECT_NE(rig.settings.text->find("outdev=off\n"), std::string::npos) << "and is written as off";

  EXPECT_EQ(model.SelectMidiOutput(1), PortWarning::kNone);
  EXPECT_EQ(rig.host->OpenOutputName(), "Synth");

  // Both outputs are busy, and mksOut names Mks:in. Choosing Mks:in gives kMks80 and Synth gives
  // kGeneric. A failed choice falls back to off in both the view and the stored state, and
  // choosing off returns no warning.
  rig.midi.busyPorts = {"Mks:in", "Synth"};
  rig.mksOut = "Mks:in";
  EXPECT_EQ(model.SelectMidiOutput(2), PortWarning::kMks80);
  EXPECT_EQ(model.View().midiOutput.selected, 0);
  EXPECT_EQ(rig.host->mState.mMidiOutDev, "off");
  EXPECT_EQ(model.SelectMidiOutput(1), PortWarning::kGeneric);
  EXPECT_EQ(model.SelectMidiOutput(0), PortWarning::kNone);
}

TEST(PreferencesModel, AudioChoices)
{
  PrefsRig rig(false);
  iplug::AudioDeviceInfo card = iplug::test::StereoDevice("hw:Card", 44100, false);
  card.inputChannels = card.outputChannels = 4;
  card.sampleRates = {44100, 96000};
  rig.audio.devices.push_back(card);
  rig.Start("off");
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  PreferencesModel model = rig.Model();
  model.Open();
  const PreferencesView& v = model.View();
  // JACK is index 0 and ALSA index 1, which is why driver.selected is 1 after choosing ALSA in the
  // next test.
  EXPECT_EQ(v.driver.items, (Names{"JACK", "ALSA"}));
  EXPECT_EQ(v.outputDevice.items, (Names{"system", "hw:Card"}));
  EXPECT_EQ(v.outputDevice.selected, 0);
  EXPECT_EQ(v.sampleRate.items, Names{"48000"});
  EXPECT_EQ(v.bufferSize.items.size(), 11u);
  EXPECT_EQ(v.bufferSize.items[v.bufferSize.selected], "512");

  // The device change rebuilds the rate list. The stored 48000 is not offered by hw:Card, so the
  // first rate it does offer, 44100, is taken.
  model.SelectOutputDevice(1);
  EXPECT_EQ(rig.host->mState.mAudioOutDev, "hw:Card");
  EXPECT_EQ(v.sampleRate.items, (Names{"44100", "96000"}));
  EXPECT_EQ(rig.host->mState.mAudioSR, 44100) << "a rate the new device offers";
  model.SelectSampleRate(1);
  EXPECT_EQ(rig.host->mState.mAudioSR, 96000);
  // Left output index 2 stores channel 3 (1-based). The right channel follows as 4, shown at index
  // 3.
  model.SelectOutputLeft(2);
  EXPECT_EQ(rig.host->mState.mAudioOutChanL, 3);
  EXPECT_EQ(rig.host->mState.mAudioOutChanR, 4);
  EXPECT_EQ(v.outputRight.selected, 3);
  // Choosing right index 0 (channel 1) is undone: the stored right channel stays 4 and the view
  // returns to index 3.
  model.SelectOutputRight(0);
  EXPECT_EQ(rig.host->mState.mAudioOutChanR, 4) << "a choice of the right channel is undone";
  EXPECT_EQ(v.outputRight.selected, 3);
  model.SelectBufferSize(0);
  EXPECT_EQ(rig.host->mState.mBufferSize, 32);
  // The channel list starts with "all" at index 0, so the index equals the channel number: 16
  // stores 16.
  model.SelectMidiInputChannel(16);
  EXPECT_EQ(rig.host->mState.mMidiInChan, 16);
  EXPECT_EQ(v.midiInputChannel.items.front(), "all");

  // OK restarts the stream only because its settings changed.
  rig.audio.openRequest.reset();
  // The first OK opens the stream with the changed settings. outputFirstChannel 2 is the 0-based
  // form of left channel 3.
  model.Ok();
  ASSERT_TRUE(rig.audio.openRequest.has_value());
  EXPECT_EQ(rig.audio.openRequest->sampleRate, 96000u);
  EXPECT_EQ(rig.audio.openRequest->outputFirstChannel, 2u);
  rig.audio.openRequest.reset();
  // A second OK with nothing changed opens nothing. Apply, by contrast, opens the stream again
  // even then.
  model.Ok();
  EXPECT_FALSE(rig.audio.openRequest.has_value());
  model.Apply();
  EXPECT_TRUE(rig.audio.openRequest.has_value());
}

TEST(PreferencesModel, ADriverChangeTakesTheFirstDevicesAndChannelsOneAndTwo)
{
  PrefsRig rig(false);
  rig.Start("off");
  // Non-default channels are set before the change, so that resetting them to 1 and 2 can be seen.
  rig.host->mState.mAudioInChanL = 3;
  rig.host->mState.mAudioOutChanL = 5;
  PreferencesModel model = rig.Model();
  model.Open();
  // The device list is replaced after Open. The driver change reads it then and takes the first
  // device, hw:First, for both input and output.
  rig.audio.devices = {iplug::test::StereoDevice("hw:First", 44100, false), iplug::test::StereoDevice("hw:Second")};
  model.SelectDriver(iplug::kDriverAlsa);
  const iplug::AppState& s = rig.host->mState;
  EXPECT_EQ(rig.audio.created.back(), iplug::kDriverAlsa);
  EXPECT_EQ(s.mAudioInDev, "hw:First");
  EXPECT_EQ(s.mAudioOutDev, "hw:First");
  EXPECT_EQ(s.mAudioInChanL, 1);
  EXPECT_EQ(s.mAudioInChanR, 2);
  EXPECT_EQ(s.mAudioOutChanL, 1);
  EXPECT_EQ(s.mAudioOutChanR, 2);
  EXPECT_EQ(model.View().driver.selected, 1);
}

TEST(PreferencesModel, CancelReturnsToTheSettingsOfTheOpening)
{
  PrefsRig rig;
  rig.Start("Keys");
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  // This is a full snapshot once audio runs. Cancel must restore it exactly, by AppState equality.
  const iplug::AppState opening = rig.host->mState;
  PreferencesModel model = rig.Model();
  model.Open();
  model.SelectDriver(iplug::kDriverAlsa);
  model.SetMidiInputChecked(3, true);
  model.SelectBufferSize(0);
  // Cancel creates one more audio driver, the JACK of the opening, and restarts the stream with
  // it.
  const std::size_t created = rig.audio.created.size();
  model.Cancel();
  EXPECT_EQ(rig.host->mState, opening);
  EXPECT_EQ(rig.audio.created.size(), created + 1);
  EXPECT_EQ(rig.audio.created.back(), iplug::kDriverJack);
  EXPECT_TRUE(rig.host->AudioRunning()) << "audio restarted with the old settings";
  EXPECT_EQ(rig.MergedNames(), Names{"Keys"}) << "an input ticked meanwhile is closed again";
  // The file must equal what the opening state writes, so the write made by the tick at index 3 is
  // undone.
  EXPECT_EQ(*rig.settings.text, iplug::WriteAppStateIni(opening)) << "the tick's write is undone";
}

// Apply makes its changes what Cancel returns to, in memory and in "settings.ini", and opening
// the dialog again changes nothing: not the settings, the file, the ports and the stream that
// play, nor what the dialog shows. Cancel discards what was chosen after Apply. With JACK,
// opening the dialog reopens the MIDI ports by the stored names.
TEST(PreferencesModel, CancelAfterApplyKeepsWhatApplyApplied)
{
  using Action = std::function<void(PreferencesModel&)>;
  // The applied action is followed by Apply, and the discarded action by Cancel. Each discarded
  // action must change the state again, which is checked at 310.
  struct Case {
    const char* what;
    Action applied;
    Action discarded;
  };
  const Case cases[] = {
      {"the audio device", [](PreferencesModel& m) { m.SelectOutputDevice(1); },
       [](PreferencesModel& m) {
         m.SelectOutputDevice(0);
         m.SelectBufferSize(0);
       }},
      {"the MIDI inputs", [](PreferencesModel& m) { m.SetMidiInputChecked(3, true); },
       [](PreferencesModel& m) {
         m.SetMidiInputChecked(0, false);
         m.SetMidiInputChecked(2, true);
       }},
      {"the MIDI output", [](PreferencesModel& m) { m.SelectMidiOutput(1); },
       [](PreferencesModel& m) { m.SelectMidiOutput(2); }},
  };
  for (const Case& c : cases)
    for (const bool jack : {false, true}) {
      const std::string what = std::string(c.what) + (jack ? " (JACK)" : " (ALSA)");
      PrefsRig rig;
      rig.midi.serverBound = jack;
      // The second output device makes index 1 a real change for the audio-device case.
      rig.audio.devices.push_back(iplug::test::StereoDevice("hw:Card", 48000, false));
      rig.Start("Keys");
      ASSERT_TRUE(rig.host->TryToChangeAudio());
      const iplug::AppState opening = rig.host->mState;
      PreferencesModel model = rig.Model();
      model.Open();
      c.applied(model);
      model.Apply();

      const iplug::AppState applied = rig.host->mState;
      ASSERT_NE(applied, opening) << what;
      EXPECT_EQ(*rig.settings.text, iplug::WriteAppStateIni(applied)) << what << ": Apply writes what it applied";
      // The names are sorted so that the comparison ignores the order in which ports are merged
      // after being reopened.
      auto mergedNames = [&rig] {
        Names names = rig.MergedNames();
        std::sort(names.begin(), names.end());
        return names;
      };
      const Names merged = mergedNames();
      const std::string output = rig.host->OpenOutputName();
      // The view is copied, not referenced, because the model rewrites its own view on later
      // calls.
      const PreferencesView view = model.View();
      auto expectApplied = [&](const char* when) {
        EXPECT_EQ(iplug::WriteAppStateIni(rig.host->mState), iplug::WriteAppStateIni(applied)) << what << when;
        EXPECT_EQ(*rig.settings.text, iplug::WriteAppStateIni(applied)) << what << when;
        EXPECT_EQ(mergedNames(), merged) << what << when;
        EXPECT_EQ(rig.host->OpenOutputName(), output) << what << when;
        EXPECT_TRUE(rig.host->AudioRunning()) << what << when;
        // The active state must serialize like the applied one, as must the edited state.
        EXPECT_EQ(iplug::WriteAppStateIni(rig.host->mActiveState), iplug::WriteAppStateIni(applied)) << what << when;
      };

      c.discarded(model);
      ASSERT_NE(rig.host->mState, applied) << what;
      // The request is cleared so that the check at 314 shows Cancel did not reopen the stream.
      rig.audio.openRequest.reset();
      model.Cancel();
      expectApplied(": after Cancel");
      EXPECT_FALSE(rig.audio.openRequest.has_value()) << what << ": the stream ran on";

      // A fresh model on the same rig: opening it must leave state, file, ports and stream as
      // Apply left them, and show an equal view.
      PreferencesModel again = rig.Model();
      again.Open();
      expectApplied(": after opening again");
      EXPECT_TRUE(again.View() == view) << what << ": the dialog shows what Apply left";
      EXPECT_FALSE(rig.audio.openRequest.has_value()) << what;
    }
}

// The driver may run the stream at another buffer size than asked (a JACK server's period): the
// dialog shows the size in use on opening and after Apply, a size chosen meanwhile until Apply,
// and the device and rate the stream took.
TEST(PreferencesModel, TheDialogShowsTheBufferSizeDeviceAndRateInUse)
{
  PrefsRig rig;
  // The fake stream runs at 256 frames whatever size is asked.
  rig.audio.forcedBufferFrames = 256;
  // "Gone" is no device, so the stream takes "system". 44100 is not offered there, so 48000 is
  // shown. 512 is stored although 256 runs.
  rig.settings.text = "[audio]\noutdev=Gone\nsr=44100\nbuffer=512\n";
  rig.host->Init();
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  PreferencesModel model = rig.Model();
  const PreferencesView& v = model.View();
  // Returns "" when nothing is selected (-1).
  auto shown = [](const PreferencesView::Choice& c) {
    return c.selected < 0 ? std::string() : c.items[static_cast<std::size_t>(c.selected)];
  };
  // Returns items.size() when the item is absent.
  auto index = [](const PreferencesView::Choice& c, const std::string& item) {
    return static_cast<int>(std::find(c.items.begin(), c.items.end(), item) - c.items.begin());
  };
  model.Open();
  EXPECT_EQ(shown(v.bufferSize), "256");
  EXPECT_EQ(shown(v.outputDevice), "system");
  EXPECT_EQ(shown(v.sampleRate), "48000");
  EXPECT_EQ(rig.host->mState.mBufferSize, 512) << "the size asked for stays stored";

  // 1024 is shown until Apply. After Apply it is stored and asked for (1024 frames), yet the view
  // shows the 256 in use.
  model.SelectBufferSize(index(v.bufferSize, "1024"));
  model.SelectSampleRate(0);
  EXPECT_EQ(shown(v.bufferSize), "1024") << "the choice is shown until Apply";
  model.Apply();
  ASSERT_TRUE(rig.audio.openRequest.has_value());
  EXPECT_EQ(rig.audio.openRequest->bufferFrames, 1024u);
  EXPECT_EQ(shown(v.bufferSize), "256");
  EXPECT_EQ(rig.host->mState.mBufferSize, 1024);

  // A period that is not among the sizes offered is shown in its place; choosing it keeps the
  // stored size, which the file could not hold.
  rig.audio.forcedBufferFrames = 16;
  model.Apply();
  EXPECT_EQ(v.bufferSize.items.size(), 12u);
  EXPECT_EQ(shown(v.bufferSize), "16");
  // Index 0 is now the 16 entry. Choosing it keeps 1024 stored, since 16 is only the period in
  // use.
  model.SelectBufferSize(0);
  EXPECT_EQ(rig.host->mState.mBufferSize, 1024);
  EXPECT_EQ(shown(v.bufferSize), "16");

  // Reopened with the stream gone, the dialog shows the stored size.
  rig.audio.Lose();
  rig.host->OnTimerTick();
  PreferencesModel again = rig.Model();
  again.Open();
  EXPECT_EQ(shown(again.View().bufferSize), "1024");
}

// A JACK server goes away under the program and comes back: its ports close and leave the lists,
// and Apply opens the stored choices by name again, without re-ticking.
TEST(PreferencesModel, AJackServerThatGoesAndComesBackKeepsTheMidiChoices)
{
  PrefsRig rig;
  rig.midi.serverBound = true;
  // Counts calls to the audio error handler. Two ticks after the loss must report only once.
  int audioErrors = 0;
  rig.host->SetAudioSettingsErrorHandler([&] { ++audioErrors; });
  rig.Start("Keys", "Synth");
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  ASSERT_EQ(rig.MergedNames(), Names{"Keys"});
  // The port lists are saved so they can be restored when the server returns.
  const Names inputs = rig.midi.inputs, outputs = rig.midi.outputs;

  iplug::test::LogCapture log;
  rig.audio.Lose();
  rig.midi.inputs.clear();
  rig.midi.outputs.clear();
  // Creating a MIDI input now fails with this message, as it would with the server gone.
  rig.midi.failCreateIn = "no MIDI API (JACK server 'default': not running)";
  rig.host->OnTimerTick();
  rig.host->OnTimerTick();
  EXPECT_EQ(log.CountContaining("MIDI: the ports of the JACK server that went away are closed"), 1);
  EXPECT_EQ(audioErrors, 1);
  EXPECT_TRUE(rig.MergedNames().empty());
  EXPECT_TRUE(rig.midi.OpenInputsOn("Keys").empty());
  EXPECT_TRUE(rig.midi.liveInputs.empty()) << "the dead server's clients are dropped";
  EXPECT_TRUE(rig.host->MidiInputNames().empty());
  EXPECT_EQ(rig.host->OpenOutputName(), "");

  // Preferences while the server is still away: nothing listed, the choices kept.
  PreferencesModel model = rig.Model();
  model.Open();
  EXPECT_TRUE(model.View().midiInputs.empty());
  EXPECT_EQ(rig.host->mState.mMidiInDev, "Keys");
  EXPECT_EQ(rig.host->mState.mMidiOutDev, "Synth");

  rig.midi.inputs = inputs;
  rig.midi.outputs = outputs;
  rig.midi.failCreateIn.reset();
  // The counter shows that Apply chooses the MIDI system again, not just reopening ports on a dead
  // one.
  const int choices = rig.midi.choices;
  model.Apply();
  EXPECT_GT(rig.midi.choices, choices) << "the MIDI system is chosen again";
  EXPECT_TRUE(rig.host->AudioRunning());
  EXPECT_EQ(Ticked(model.View()), Names{"Keys"});
  EXPECT_EQ(rig.MergedNames(), Names{"Keys"});
  EXPECT_EQ(rig.host->OpenOutputName(), "Synth");
  // The message delivered before Run reaches the plug as a Midi call ahead of the 64-frame block.
  rig.midi.Deliver("Keys", {0x90, 64, 90});
  rig.plug->ClearCalls();
  rig.audio.Run(64);
  EXPECT_EQ(rig.plug->Calls(), (Names{"Midi(0,90,64,90)", "ProcessBlock(64)"})) << "the keyboard plays again";
}

// Started before the JACK server: no MIDI and no audio device; the server starts while Preferences
// is open, and Apply brings both, the dialog showing the device and rate in use.
TEST(PreferencesModel, ApplyAfterTheServerStartedListsMidiAndShowsTheAudioInUse)
{
  PrefsRig rig;
  rig.midi.serverBound = true;
  rig.midi.failCreateIn = "no MIDI API (JACK server 'default': not running)";
  // The devices are saved and cleared, so the start finds no audio device at all.
  const auto devices = rig.audio.devices;
  rig.audio.devices.clear();
  rig.settings.text = "[midi]\nindev=Keys\n";
  rig.host->Init();
  // Without devices the stream cannot start, so no output device is selected (-1).
  EXPECT_FALSE(rig.host->TryToChangeAudio());
  PreferencesModel model = rig.Model();
  model.Open();
  EXPECT_TRUE(model.View().midiInputs.empty());
  EXPECT_EQ(model.View().outputDevice.selected, -1);

  rig.audio.devices = devices;
  rig.midi.failCreateIn.reset();
  model.Apply();
  ASSERT_TRUE(rig.host->AudioRunning());
  const PreferencesView& view = model.View();
  ASSERT_EQ(view.outputDevice.selected, 0);
  EXPECT_EQ(view.outputDevice.items[0], "system");
  ASSERT_GE(view.sampleRate.selected, 0);
  // The rate shown must be the stream's actual rate, not the stored one.
  EXPECT_EQ(view.sampleRate.items[static_cast<std::size_t>(view.sampleRate.selected)],
            std::to_string(rig.host->StreamSampleRate()));
  EXPECT_EQ(view.midiInputs.size(), 4u);
  EXPECT_EQ(Ticked(view), Names{"Keys"});
  rig.midi.Deliver("Keys", {0x90, 60, 100});
  rig.plug->ClearCalls();
  rig.audio.Run(64);
  EXPECT_EQ(rig.plug->Calls(), (Names{"Midi(0,90,60,100)", "ProcessBlock(64)"}));
}

// The MKS-80 connection's port pair on the same JACK server as the device MIDI: nothing while no
// server runs (its choice kept), listed and the choice opened once a server started and
// Preferences opened, closed with the server, and reopened by name by Apply after it came back.
TEST(PreferencesModel, TheMks80PortsFollowTheJackServer)
{
  // The factory reads serverRuns at each call. Flipping it makes later backends come from the fake
  // JACK ports, or from a backend with no MIDI API.
  auto ports = midi::FakeMidiSystem::Make();
  ports->AddInput("Unit:out");
  ports->AddOutput("Unit:in");
  bool serverRuns = false;
  midi::SetMidiPortBackendFactory([&] {
    return serverRuns ? ports->MakeBackend(midi::MidiApi::kJack)
                      : midi::MakeRtMidiBackend(midi::MidiApi::kNone, "no MIDI API (JACK server: not running)");
  });
  // Resets the global factory at scope end, even when an ASSERT returns early, so other tests get
  // the default.
  struct ResetFactory {
    ~ResetFactory() { midi::SetMidiPortBackendFactory({}); }
  } reset;
  PrefsRig rig;
  rig.midi.serverBound = true;
  rig.midi.failCreateIn = "no MIDI API (JACK server 'default': not running)";
  midi::MidiPortIo mks;
  // The host reaches the MKS-80 pair only through these two handlers, which renew or release the
  // MidiPortIo.
  rig.host->SetMksPortHandlers([&] { mks.renew(); }, [&] { mks.release(); });
  rig.Start("Keys");
  ASSERT_TRUE(rig.host->TryToChangeAudio());
  // With no server, opening fails and nothing is listed. The choice is kept, as inName shows after
  // Open.
  EXPECT_FALSE(mks.openIn("Unit:out"));
  EXPECT_TRUE(mks.listInputs().empty());

  serverRuns = true;
  rig.midi.failCreateIn.reset();
  PreferencesModel model = rig.Model();
  model.Open();
  EXPECT_EQ(mks.api(), midi::MidiApi::kJack);
  EXPECT_EQ(mks.listInputs(), Names{"Unit:out"});
  EXPECT_EQ(mks.listOutputs(), Names{"Unit:in"});
  EXPECT_EQ(mks.inName(), "Unit:out");
  EXPECT_FALSE(mks.isOutOpen());
  // The output is opened by hand so that there is an output choice for Apply to restore after the
  // server returns.
  EXPECT_TRUE(mks.openOut("Unit:in"));

  serverRuns = false;
  rig.audio.Lose();
  rig.host->OnTimerTick();
  EXPECT_FALSE(mks.isInOpen());
  EXPECT_FALSE(mks.isOutOpen());
  EXPECT_TRUE(mks.listInputs().empty());
  EXPECT_TRUE(mks.listOutputs().empty());

  serverRuns = true;
  model.Apply();
  EXPECT_EQ(mks.inName(), "Unit:out");
  EXPECT_EQ(mks.outName(), "Unit:in");
  // Two opens: one when Preferences opened, one when Apply reopened it by name.
  EXPECT_EQ(ports->Opens("Unit:out"), 2);
  // The bytes go into the fake input; poll must return them through the reopened port.
  ports->Deliver("Unit:out", {0xF0, 0x41, 0xF7});
  std::vector<std::uint8_t> message;
  EXPECT_TRUE(mks.poll(message)) << "the reopened input receives";
}

} // namespace
} // namespace cv9::test
