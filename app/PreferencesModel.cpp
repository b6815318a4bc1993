// The Preferences dialog's logic.
#include "app/PreferencesModel.h"

#include <algorithm>

#include "app/MidiInputNames.h"

namespace cv9 {

const char* const kMksPortInUseText = "This port is in use by Corvel-9's MKS-80 connection\n"
                                      "(the MIDI icon next to the SYSEX label).\n"
                                      "Select \"None\" there to release the port.\n"
                                      "\n"
                                      "このポートは Corvel-9 の MKS-80 接続\n"
                                      "(SYSEX ラベル横の MIDI アイコンメニュー) が使用しています。\n"
                                      "同メニューで None を選ぶと解放できます。";

const char* const kPortInUseText = "The MIDI port could not be selected because it is already in use.\n"
                                   "(It may be held by another application or by Corvel-9's MKS-80 port.)\n"
                                   "\n"
                                   "ポートが既に使用中のため選択できません。\n"
                                   "(他のアプリまたは Corvel-9 の MKS-80 用ポートが使用している可能性があります)";

namespace {

using iplug::AudioDeviceInfo;

// Items are "1" to "count". The stored selection is 0-based, and anything out of range becomes -1
// (none). Numbered(2, 1) gives {"1", "2"} with "2" selected; a count of 0 gives an empty choice.
PreferencesView::Choice Numbered(int count, int selected)
{
  PreferencesView::Choice c;
  for (int i = 1; i <= count; ++i)
    c.items.push_back(std::to_string(i));
  c.selected = selected >= 0 && selected < count ? selected : -1;
  return c;
}

PreferencesView::Choice MidiChannels(int selected)
{
  // Stored channels are 0 for "all" and 1 to 16. After "all" is inserted at the front, a list
  // position equals the stored value: 5 selects "5", and an out-of-range value selects "all".
  PreferencesView::Choice c = Numbered(16, selected - 1);
  c.items.insert(c.items.begin(), "all");
  c.selected = selected >= 0 && selected <= 16 ? selected : 0;
  return c;
}

// Rejects the -1 a combo reports when nothing is active.
bool InRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

bool IsOfferedBufferSize(int frames)
{
  return std::find(std::begin(iplug::kBufferSizes), std::end(iplug::kBufferSizes), frames) !=
         std::end(iplug::kBufferSizes);
}

} // namespace

// kMks80 gives the MKS-80 text, kGeneric the general in-use text, and kNone an empty string.
const char* PortWarningText(PortWarning warning)
{
  switch (warning) {
  case PortWarning::kMks80:
    return kMksPortInUseText;
  case PortWarning::kGeneric:
    return kPortInUseText;
  case PortWarning::kNone:
    break;
  }
  return "";
}

PreferencesModel::PreferencesModel(AppHost& host, PortNameSource mksInName, PortNameSource mksOutName)
    : mHost(host), mMksInName(std::move(mksInName)), mMksOutName(std::move(mksOutName))
{}

void PreferencesModel::Open()
{
  // Fresh MIDI ports are listed before the state is copied to mTempState, the point Cancel returns
  // to. Clearing mBufferChosen makes the buffer list show the stream's actual period.
  mHost.RenewMidi();
  FillMidi();
  mHost.mTempState = mHost.mState;
  mBufferChosen = false;
  Refresh();
}

int PreferencesModel::ShownBufferSize() const
{
  // Until a size is picked, a running stream's real period is shown; otherwise the stored size is
  // shown.
  if (!mBufferChosen && mHost.AudioRunning() && mHost.StreamBufferFrames() > 0)
    return static_cast<int>(mHost.StreamBufferFrames());
  return mHost.mState.mBufferSize;
}

// Gives pointers into the list from mHost.AudioDevices(), leaving out devices with no channels in
// the asked direction.
std::vector<const AudioDeviceInfo*> PreferencesModel::Devices(bool input) const
{
  std::vector<const AudioDeviceInfo*> list;
  for (const AudioDeviceInfo& d : mHost.AudioDevices())
    if ((input ? d.inputChannels : d.outputChannels) > 0)
      list.push_back(&d);
  return list;
}

// Returns null when the stored device is not listed; its combo then shows nothing selected and its
// channel lists are empty.
const AudioDeviceInfo* PreferencesModel::Device(bool input) const
{
  const std::string& name = input ? mHost.mState.mAudioInDev : mHost.mState.mAudioOutDev;
  for (const AudioDeviceInfo* d : Devices(input))
    if (d->name == name)
      return d;
  return nullptr;
}

void PreferencesModel::Refresh()
{
  const iplug::AppState& s = mHost.mState;
  mView.driver = {{iplug::AudioDriverTypeName(iplug::kDriverJack), iplug::AudioDriverTypeName(iplug::kDriverAlsa)},
                  s.mAudioDriverType};
  for (bool input : {true, false}) {
    PreferencesView::Choice& devices = input ? mView.inputDevice : mView.outputDevice;
    devices = {};
    const AudioDeviceInfo* current = Device(input);
    for (const AudioDeviceInfo* d : Devices(input)) {
      if (d == current)
        devices.selected = static_cast<int>(devices.items.size());
      devices.items.push_back(d->name);
    }
    // The channel lists count the current device's channels, and the stored 1-based channels are
    // shifted to 0-based positions.
    const int channels = current ? static_cast<int>(input ? current->inputChannels : current->outputChannels) : 0;
    (input ? mView.inputLeft : mView.outputLeft) = Numbered(channels, (input ? s.mAudioInChanL : s.mAudioOutChanL) - 1);
    (input ? mView.inputRight : mView.outputRight) =
        Numbered(channels, (input ? s.mAudioInChanR : s.mAudioOutChanR) - 1);
  }
  mView.bufferSize = {};
  const int shownFrames = ShownBufferSize();
  std::vector<int> sizes(std::begin(iplug::kBufferSizes), std::end(iplug::kBufferSizes));
  // A size the running stream uses but the list does not offer is inserted at its sorted place,
  // for example 96 between 64 and 128. This keeps the list ascending only if kBufferSizes is
  // ascending.
  if (shownFrames > 0 && !IsOfferedBufferSize(shownFrames))
    sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), shownFrames), shownFrames);
  for (int frames : sizes) {
    if (frames == shownFrames)
      mView.bufferSize.selected = static_cast<int>(mView.bufferSize.items.size());
    mView.bufferSize.items.push_back(std::to_string(frames));
  }
  mView.sampleRate = {};
  // Rates come only from the output device; the stored rate is selected when it is listed.
  if (const AudioDeviceInfo* out = Device(false))
    for (unsigned rate : out->sampleRates) {
      if (static_cast<int>(rate) == s.mAudioSR)
        mView.sampleRate.selected = static_cast<int>(mView.sampleRate.items.size());
      mView.sampleRate.items.push_back(std::to_string(rate));
    }
  mView.midiInputChannel = MidiChannels(s.mMidiInChan);
  mView.midiOutputChannel = MidiChannels(s.mMidiOutChan);
}

void PreferencesModel::FillMidi()
{
  mView.midiInputs.clear();
  mView.midiOutput = {};
  // With no MIDI objects, both MIDI lists stay empty.
  if (!mHost.HasMidiObjects())
    return;
  const iplug::AppState& s = mHost.mState;
  // "all inputs (merged)" ticks every present input except the virtual one. Any other value ticks
  // the inputs named in the stored list.
  const bool all = s.mMidiInDev == kAllMidiInputs;
  const std::vector<std::string> wanted = SplitMidiInputNames(s.mMidiInDev);
  for (const std::string& name : mHost.MidiInputNames()) {
    // These two pseudo-entries can appear in the host's list; skipping them leaves one row per
    // real port.
    if (name == kMidiInputsOff || name == kAllMidiInputs)
      continue;
    const bool isWanted = std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    mView.midiInputs.push_back({name, (all && name != kVirtualMidiInput) || isWanted});
  }
  // A chosen keyboard that is unplugged (or renamed) now is still the user's choice.
  const std::vector<std::string>& present = mHost.MidiInputNames();
  // A stored name that is not present is added ticked and missing. With "all" there are no stored
  // names to add.
  for (const std::string& name : all ? std::vector<std::string>() : wanted)
    if (name != kVirtualMidiInput && std::find(present.begin(), present.end(), name) == present.end())
      mView.midiInputs.push_back({name, true, true});
  mView.midiOutput.items = mHost.MidiOutputNames();
  const auto& outs = mView.midiOutput.items;
  const auto found = std::find(outs.begin(), outs.end(), s.mMidiOutDev);
  // A stored output that is no longer listed is reset to "off" and saved at once, and the first
  // entry is selected.
  if (found == outs.end()) {
    mHost.mState.mMidiOutDev = kMidiInputsOff;
    mHost.UpdateINI();
    mView.midiOutput.selected = 0;
  } else {
    mView.midiOutput.selected = static_cast<int>(found - outs.begin());
  }
}

void PreferencesModel::SelectDriver(int index)
{
  // An invalid index or the current driver does nothing. Otherwise the driver is switched, devices
  // are probed again, the first input and output devices are taken, and the channels become 1 and
  // 2.
  if (!InRange(index, mView.driver.items.size()) || index == mHost.mState.mAudioDriverType)
    return;
  iplug::AppState& s = mHost.mState;
  s.mAudioDriverType = index;
  mHost.TryToChangeAudioDriverType();
  mHost.ProbeAudioIO();
  const auto ins = Devices(true);
  const auto outs = Devices(false);
  if (!ins.empty())
    s.mAudioInDev = ins.front()->name;
  // The output goes through TakeDevice so the sample rate is checked against the new device.
  if (!outs.empty())
    TakeDevice(false, outs.front()->name);
  s.mAudioInChanL = s.mAudioOutChanL = 1;
  s.mAudioInChanR = s.mAudioOutChanR = 2;
  Refresh();
}

void PreferencesModel::TakeDevice(bool input, const std::string& name)
{
  iplug::AppState& s = mHost.mState;
  (input ? s.mAudioInDev : s.mAudioOutDev) = name;
  (input ? s.mAudioInChanL : s.mAudioOutChanL) = 1;
  (input ? s.mAudioInChanR : s.mAudioOutChanR) = 2;
  if (input)
    return;
  const AudioDeviceInfo* out = Device(false);
  // A stored rate the output does not support is replaced by the preferred rate, or else the first
  // listed rate. For example, 44100 stored, 48000 and 96000 offered, preferred 0: the rate becomes
  // 48000. With no device or no listed rates, the rate is kept.
  if (out && !out->sampleRates.empty() &&
      std::find(out->sampleRates.begin(), out->sampleRates.end(), static_cast<unsigned>(s.mAudioSR)) ==
          out->sampleRates.end())
    s.mAudioSR = static_cast<int>(out->preferredSampleRate ? out->preferredSampleRate : out->sampleRates.front());
}

void PreferencesModel::SelectInputDevice(int index)
{
  if (InRange(index, mView.inputDevice.items.size()))
    TakeDevice(true, mView.inputDevice.items[index]);
  Refresh();
}

void PreferencesModel::SelectOutputDevice(int index)
{
  if (InRange(index, mView.outputDevice.items.size()))
    TakeDevice(false, mView.outputDevice.items[index]);
  Refresh();
}

void PreferencesModel::SelectBufferSize(int index)
{
  // A size in use that is not offered is shown but cannot be stored: choosing it keeps the stored
  // size.
  if (InRange(index, mView.bufferSize.items.size())) {
    // The items are numbers that Refresh wrote, so stoi gets digits here.
    const int frames = std::stoi(mView.bufferSize.items[static_cast<std::size_t>(index)]);
    if (IsOfferedBufferSize(frames)) {
      mHost.mState.mBufferSize = frames;
      mBufferChosen = true;
    }
  }
  Refresh();
}

void PreferencesModel::SelectSampleRate(int index)
{
  if (InRange(index, mView.sampleRate.items.size()))
    mHost.mState.mAudioSR = std::stoi(mView.sampleRate.items[index]);
  Refresh();
}

void PreferencesModel::SelectInputLeft(int index)
{
  if (InRange(index, mView.inputLeft.items.size())) {
    // Picking a left channel also sets the right one to the next channel: position 2 (channel 3)
    // gives L=3 and R=4.
    mHost.mState.mAudioInChanL = index + 1;
    mHost.mState.mAudioInChanR = index + 2;
  }
  Refresh();
}

void PreferencesModel::SelectOutputLeft(int index)
{
  if (InRange(index, mView.outputLeft.items.size())) {
    mHost.mState.mAudioOutChanL = index + 1;
    mHost.mState.mAudioOutChanR = index + 2;
  }
  Refresh();
}

// The right channel follows the left, so a right choice is ignored. The refresh puts the combo
// back to the stored channel.
void PreferencesModel::SelectInputRight(int) { Refresh(); }

void PreferencesModel::SelectOutputRight(int) { Refresh(); }

void PreferencesModel::SelectMidiInputChannel(int index)
{
  // The list position is stored as the channel, where 0 means "all".
  if (InRange(index, mView.midiInputChannel.items.size()))
    mHost.mState.mMidiInChan = index;
  Refresh();
}

void PreferencesModel::SelectMidiOutputChannel(int index)
{
  if (InRange(index, mView.midiOutputChannel.items.size()))
    mHost.mState.mMidiOutChan = index;
  Refresh();
}

PortWarning PreferencesModel::SelectMidiOutput(int index)
{
  if (!InRange(index, mView.midiOutput.items.size()))
    return PortWarning::kNone;
  // The name is stored and the port opened at once, before OK.
  const std::string name = mView.midiOutput.items[index];
  mHost.mState.mMidiOutDev = name;
  mView.midiOutput.selected = index;
  // Position 0 never warns, even when opening fails.
  if (mHost.SelectMIDIDevice(iplug::IPlugAPPHost::kOutput, name) || index == 0)
    return PortWarning::kNone;
  mHost.mState.mMidiOutDev = kMidiInputsOff;
  mView.midiOutput.selected = 0;
  const std::string mks = mMksOutName ? mMksOutName() : std::string();
  // A failed port is reset to the first entry. The warning is kMks80 only when the MKS-80 output
  // name is not empty and equals the chosen port.
  return !mks.empty() && mks == name ? PortWarning::kMks80 : PortWarning::kGeneric;
}

PortWarning PreferencesModel::SetMidiInputChecked(int index, bool checked)
{
  if (!InRange(index, mView.midiInputs.size()))
    return PortWarning::kNone;
  mView.midiInputs[index].checked = checked;
  std::vector<std::string> wanted;
  for (const auto& item : mView.midiInputs)
    if (item.checked)
      wanted.push_back(item.name);
  std::vector<std::string> open;
  // The host gets every ticked name and reports in `open` the ports it actually opened.
  mHost.SelectMIDIInputs(wanted, open);
  PortWarning warning = PortWarning::kNone;
  std::vector<std::string> stored;
  const std::string mks = mMksInName ? mMksInName() : std::string();
  for (auto& item : mView.midiInputs) {
    if (!item.checked)
      continue;
    // Missing inputs stay stored without being open. A ticked input that did not open is unticked,
    // and kMks80 overrides any earlier warning while kGeneric never replaces one already set. For
    // example, a failed generic port followed by the MKS port gives kMks80; the MKS port first
    // followed by a generic one also gives kMks80.
    if (item.missing || std::find(open.begin(), open.end(), item.name) != open.end()) {
      stored.push_back(item.name);
      continue;
    }
    item.checked = false;
    warning = !mks.empty() && item.name == mks ? PortWarning::kMks80
              : warning == PortWarning::kNone  ? PortWarning::kGeneric
                                               : warning;
  }
  // A missing input that is unticked leaves the list with the choice.
  mView.midiInputs.erase(
      std::remove_if(mView.midiInputs.begin(), mView.midiInputs.end(),
                     [](const PreferencesView::CheckItem& item) { return item.missing && !item.checked; }),
      mView.midiInputs.end());
  // The choice is written to the file at once, so OK does not need to save it.
  mHost.mState.mMidiInDev = JoinMidiInputNames(stored);
  mHost.UpdateINI();
  return warning;
}

void PreferencesModel::Ok()
{
  // OK restarts audio only when the settings differ from the running ones; MIDI was already
  // applied as it was chosen.
  if (!mHost.mActiveState.SameAudio(mHost.mState))
    mHost.TryToChangeAudio();
}

void PreferencesModel::Apply()
{
  // The stream restarts even when nothing changed, and the MIDI lists are rebuilt from fresh
  // ports.
  mHost.TryToChangeAudio();
  mHost.RenewMidi();
  FillMidi();
  // What Apply applied stays: a later Cancel returns to it, and the file holds it now.
  mHost.mTempState = mHost.mState;
  mHost.UpdateINI();
  // The stream may have taken the driver's default device and rate, and its period.
  mBufferChosen = false;
  Refresh();
}

void PreferencesModel::Cancel()
{
  iplug::AppState& s = mHost.mState;
  // A copy of mTempState, made before `s` is overwritten, used to compare old and new settings.
  const iplug::AppState committed = mHost.mTempState;
  const bool audio = !s.SameAudio(committed);
  const bool input = s.mMidiInDev != committed.mMidiInDev;
  const bool output = s.mMidiOutDev != committed.mMidiOutDev;
  s = committed;
  // Only Apply and OK start the stream: when it still runs with these settings (nothing but a
  // choice was made since), it plays on untouched.
  if (audio && !(mHost.AudioRunning() && mHost.mActiveState.SameAudio(committed))) {
    mHost.TryToChangeAudioDriverType();
    mHost.ProbeAudioIO();
    mHost.TryToChangeAudio();
  }
  // A tick or an output choice opened and closed ports at once: they go back with the settings.
  if (input)
    mHost.SelectMIDIDevice(iplug::IPlugAPPHost::kInput, s.mMidiInDev);
  if (output)
    mHost.SelectMIDIDevice(iplug::IPlugAPPHost::kOutput, s.mMidiOutDev);
  // Each tick wrote the file with the settings of its moment: it holds these again.
  mHost.UpdateINI();
}

} // namespace cv9
