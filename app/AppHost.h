// The standalone program's host: the framework's host with any number of MIDI inputs open at once
// and merged into the plug-in's input ("all inputs (merged)" or a chosen set), every port
// operation logged, and a failed selection stored as "off".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app/IPlugAPPHost.h"
#include "platform/Clock.h"

namespace cv9 {

class AppHost : public iplug::IPlugAPPHost {
public:
  struct MergedMidiInput {
    std::string name;
    std::unique_ptr<iplug::IMidiInPort> input;
  };

  AppHost(std::unique_ptr<iplug::IPlugAPP> plug, Devices devices);
  // Exiting flag first, then audio, then MIDI; the plug-in is deleted last.
  ~AppHost() override;

  // Input: the stored choice (see MidiInputNames.h); true when at least one port is open, or for
  // "off" when the input object exists. Output: one port name or "off"; true when the output
  // object exists and nothing failed.
  bool SelectMIDIDevice(ERoute direction, const std::string& name) override;
  // Opens the wanted ports that are not open yet and closes the others; `open` gets the names
  // that are open afterwards, in the wanted order. The wanted ports stay chosen, also those that
  // are missing now (see ReconnectMidiInputs).
  void SelectMIDIInputs(const std::vector<std::string>& wanted, std::vector<std::string>& open);
  // Every input port; false (and "off" stored) when there were ports but none opened.
  bool SelectAllMIDIInputs();
  void CloseMergedMIDIInputs() override;
  // 0 for "off", the 1-based position of the port called exactly `name`, else -1.
  int GetMIDIPortNumber(ERoute direction, const std::string& name);

  const std::vector<MergedMidiInput>& MergedInputs() const { return mMergedInputs; }
  // A keyboard that is unplugged and plugged back plays again: a chosen input whose connection is
  // gone is closed, and a chosen input that is not open opens as soon as a port of its name is
  // present (one that is present but does not open is tried again only after it was gone). Asks
  // the MIDI system now; the timer runs it at most once a second (kMidiCheckIntervalMs of the
  // steady clock). True when an input opened or closed.
  bool ReconnectMidiInputs();
  static constexpr std::int64_t kMidiCheckIntervalMs = 1000;
  bool HasMidiObjects() const { return mMidiIn && mMidiOut; }
  // The name of the output port open now ("" when closed).
  std::string OpenOutputName() const { return mMidiOut && mMidiOut->IsPortOpen() ? mOutputName : std::string(); }

  // Runs when the stored audio devices cannot be used and the driver has no default device.
  void SetAudioSettingsErrorHandler(std::function<void()> handler) { mAudioSettingsError = std::move(handler); }
  // The MKS-80 connection's port pair follows the device MIDI: `renew` runs after the device MIDI
  // was renewed (opening Preferences, Apply), `release` when the JACK server went away.
  void SetMksPortHandlers(std::function<void()> renew, std::function<void()> release)
  {
    mMksPortsRenew = std::move(renew);
    mMksPortsRelease = std::move(release);
  }

protected:
  void OnAudioSettingsError() override;
  void OnMidiRenewed() override;
  void OnJackServerLost() override;
  void OnMidiTick() override;

private:
  // Opens one merged input by its exact name; false (logged) when it is not there or fails.
  bool OpenMergedInput(const std::string& name);
  // Stores "off" for that direction and writes the settings.
  void FallBackToOff(ERoute direction);

  std::vector<MergedMidiInput> mMergedInputs;
  // The inputs chosen last (open or not), and those of them that were present but did not open.
  std::vector<std::string> mChosenInputs;
  std::set<std::string> mReopenFailed;
  cv9::platform::EveryInterval mMidiCheck{kMidiCheckIntervalMs};
  bool mPrimaryPortOpen = false;
  std::string mOutputName;
  std::function<void()> mAudioSettingsError;
  std::function<void()> mMksPortsRenew;
  std::function<void()> mMksPortsRelease;
};

} // namespace cv9
