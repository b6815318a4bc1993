// Everything the Preferences dialog decides, without a widget: what each control lists and shows,
// and what a choice, a tick or a button does to the host and its settings. The GTK dialog only
// shows the view and reports the user's actions here. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/AppHost.h"

namespace cv9 {

// The two warnings about a MIDI port that could not be opened (title "Corvel-9", warning icon).
extern const char* const kMksPortInUseText;
extern const char* const kPortInUseText;

enum class PortWarning { kNone, kMks80, kGeneric };

const char* PortWarningText(PortWarning warning);

struct PreferencesView {
  struct Choice {
    std::vector<std::string> items;
    // -1: nothing shown.
    int selected = -1;
    bool operator==(const Choice&) const = default;
  };
  struct CheckItem {
    std::string name;
    bool checked = false;
    // Chosen but not present now (shown greyed, still ticked): it stays chosen until unticked and
    // opens again when it comes back.
    bool missing = false;
    bool operator==(const CheckItem&) const = default;
  };

  Choice driver;
  Choice inputDevice;
  Choice outputDevice;
  Choice bufferSize;
  Choice sampleRate;
  Choice inputLeft, inputRight;
  Choice outputLeft, outputRight;
  // Empty when the program has no MIDI objects.
  std::vector<CheckItem> midiInputs;
  Choice midiOutput;
  Choice midiInputChannel;
  Choice midiOutputChannel;

  bool operator==(const PreferencesView&) const = default;
};

class PreferencesModel {
public:
  // The names of the ports the MKS-80 connection holds now ("" when closed).
  using PortNameSource = std::function<std::string()>;

  PreferencesModel(AppHost& host, PortNameSource mksInName, PortNameSource mksOutName);

  // The dialog opens: renews the MIDI ports (see IPlugAPPHost::RenewMidi, which reopens what the
  // settings name, so that what plays stays as it is), fills the controls with the devices, rate
  // and buffer size in use, remembers the settings for Cancel.
  void Open();
  const PreferencesView& View() const { return mView; }

  void SelectDriver(int index);
  void SelectInputDevice(int index);
  void SelectOutputDevice(int index);
  void SelectBufferSize(int index);
  void SelectSampleRate(int index);
  // The left channel chooses the pair; a choice in a right-channel control is undone.
  void SelectInputLeft(int index);
  void SelectInputRight(int index);
  void SelectOutputLeft(int index);
  void SelectOutputRight(int index);
  void SelectMidiInputChannel(int index);
  void SelectMidiOutputChannel(int index);
  // Opens the chosen output; a port that does not open goes back to "off" with a warning.
  PortWarning SelectMidiOutput(int index);
  // A tick changed: the ticked inputs are opened, those that do not open are unticked again with
  // a warning (a missing one stays ticked, without one), and the inputs that are open or missing
  // and ticked are stored.
  PortWarning SetMidiInputChecked(int index, bool checked);

  // OK (restarts audio when its settings changed since it last started), Apply (restarts audio,
  // renews the MIDI ports, shows the devices, rate and buffer size in use and makes the settings
  // what a later Cancel returns to, in memory and in "settings.ini"), Cancel (returns to the
  // settings of the last Apply, else of the opening, in memory and in the file; the audio stream
  // restarts when it no longer runs with them, the MIDI ports chosen since are closed and those
  // unchosen opened again).
  void Ok();
  void Apply();
  void Cancel();

private:
  void Refresh();
  // The buffer size the dialog shows: the stream's callback size while it runs, since the driver
  // may run at another size than asked (a JACK server's period), until the user chooses a size.
  int ShownBufferSize() const;
  void FillMidi();
  // The devices with channels in that direction, in the driver's order.
  std::vector<const iplug::AudioDeviceInfo*> Devices(bool input) const;
  const iplug::AudioDeviceInfo* Device(bool input) const;
  // After a device change: the pair 1 and 2, and a rate the output device offers.
  void TakeDevice(bool input, const std::string& name);

  AppHost& mHost;
  PortNameSource mMksInName;
  PortNameSource mMksOutName;
  PreferencesView mView;
  // A buffer size was chosen since the dialog opened or Apply ran.
  bool mBufferChosen = false;
};

} // namespace cv9
