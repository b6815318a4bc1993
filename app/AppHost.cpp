// Merged MIDI inputs, the MIDI output and their fallbacks.
#include "app/AppHost.h"

#include <algorithm>

#include "app/MidiInputNames.h"
#include "framework/base/FrameworkLog.h"

namespace cv9 {

using iplug::FrameworkLog;

namespace {

// The 0-based position of the port called exactly `name`, -1 when there is none. Throws what the
// port object throws.
template <class Port>
int FindPort(Port& port, const std::string& name)
{
  // The count is read once and the first port with a matching name wins, so two ports of the same
  // name resolve to the lower position.
  const unsigned count = port.PortCount();
  for (unsigned i = 0; i < count; ++i)
    if (port.PortName(i) == name)
      return static_cast<int>(i);
  return -1;
}

// Whether an open input still hears its device; true when that cannot be told.
bool StillConnected(iplug::IMidiInPort& input)
{
  // An exception from IsConnected counts as connected, so an input whose state cannot be read
  // stays open instead of being closed by SelectMIDIInputs or ReconnectMidiInputs.
  try {
    return input.IsConnected();
  } catch (...) {
    return true;
  }
}

} // namespace

AppHost::AppHost(std::unique_ptr<iplug::IPlugAPP> plug, Devices devices)
    : IPlugAPPHost(std::move(plug), std::move(devices))
{}

AppHost::~AppHost()
{
  // The timer stops before the devices shut down, so OnMidiTick, which runs ReconnectMidiInputs,
  // is not meant to run during teardown; the merged input objects are destroyed after that.
  StopTimer();
  ShutdownDevices();
  mMergedInputs.clear();
}

void AppHost::OnAudioSettingsError()
{
  FrameworkLog("TryToChangeAudio: no usable %s device", iplug::AudioDriverTypeName(mState.mAudioDriverType));
  if (mAudioSettingsError)
    mAudioSettingsError();
}

void AppHost::OnMidiRenewed()
{
  if (mMksPortsRenew)
    mMksPortsRenew();
}

void AppHost::OnJackServerLost()
{
  if (mMksPortsRelease)
    mMksPortsRelease();
}

void AppHost::FallBackToOff(ERoute direction)
{
  (direction == kInput ? mState.mMidiInDev : mState.mMidiOutDev) = kMidiInputsOff;
  UpdateINI();
}

bool AppHost::SelectMIDIDevice(ERoute direction, const std::string& name)
{
  std::vector<std::string> open;
  if (direction == kInput) {
    // Input names come in three forms: the all-inputs name, a tab-joined set such as "A\tB" split
    // into {"A", "B"}, or one port name taken as a set of one; only "" and "off" for input, and
    // every output name, go on below.
    if (name == kAllMidiInputs)
      return SelectAllMIDIInputs();
    if (name.find('\t') != std::string::npos) {
      SelectMIDIInputs(SplitMidiInputNames(name), open);
      return !open.empty();
    }
    if (!name.empty() && name != kMidiInputsOff) {
      SelectMIDIInputs({name}, open);
      return !open.empty();
    }
  }
  const char* tag = direction == kInput ? "in" : "out";
  try {
    if (direction == kInput) {
      // Forgetting the chosen inputs also stops ReconnectMidiInputs, which returns at once when
      // mChosenInputs is empty.
      CloseMergedMIDIInputs();
      mChosenInputs.clear();
    }
    int port = GetMIDIPortNumber(direction, name);
    FrameworkLog("SelectMIDIDevice[%s]: name='%s' -> port=%d", tag, name.c_str(), port);
    // -1 means the name was not found or the lookup threw: "off" is stored and port 0 makes the
    // code below only close the port, so an unknown "" input ends as "off" and still returns true.
    if (port == -1) {
      FallBackToOff(direction);
      port = 0;
    }
    if (direction == kInput) {
      if (!mMidiIn)
        return false;
      mMidiIn->ClosePort();
      mPrimaryPortOpen = false;
      return true;
    }
    if (!mMidiOut)
      return false;
    mMidiOut->ClosePort();
    mOutputName.clear();
    // port is 1-based here: port 3 opens position 2 and port 0 opens nothing; mOutputName is set
    // only after OpenPort returned, so a throw leaves OpenOutputName empty.
    if (port > 0) {
      mMidiOut->OpenPort(static_cast<unsigned>(port - 1), "RtMidi Output");
      mOutputName = name;
      FrameworkLog("SelectMIDIDevice[out]: opened '%s' (port %d)", name.c_str(), port - 1);
    }
    return true;
  } catch (const std::exception& e) {
    FrameworkLog("SelectMIDIDevice[%s]: FAILED to open '%s': %s \xE2\x80\x94 falling back to off", tag, name.c_str(),
                 e.what());
  } catch (...) {
    FrameworkLog("SelectMIDIDevice[%s]: FAILED to open '%s' (unknown exception) \xE2\x80\x94 falling back to off", tag,
                 name.c_str());
  }
  FallBackToOff(direction);
  return false;
}

void AppHost::SelectMIDIInputs(const std::vector<std::string>& wanted, std::vector<std::string>& open)
{
  open.clear();
  if (!mMidiIn)
    return;
  auto isWanted = [&wanted](const std::string& name) {
    return std::find(wanted.begin(), wanted.end(), name) != wanted.end();
  };
  // The primary port stays open only when the virtual input is wanted and already open; otherwise
  // it is closed, and since virtual names are skipped below, nothing here opens it.
  if (!(isWanted(kVirtualMidiInput) && mPrimaryPortOpen)) {
    try {
      mMidiIn->ClosePort();
    } catch (...) {
      FrameworkLog("SelectMIDIInputs: closePort FAILED (ignored)");
    }
    mPrimaryPortOpen = false;
  }

  // An input still wanted stays open, unless its device left meanwhile: then it opens afresh below.
  for (auto it = mMergedInputs.begin(); it != mMergedInputs.end();) {
    if (isWanted(it->name) && StillConnected(*it->input)) {
      ++it;
      continue;
    }
    try {
      // The callback is cancelled before the port closes; a throw from either is logged and the
      // entry is dropped all the same.
      it->input->CancelCallback();
      it->input->ClosePort();
    } catch (...) {
      FrameworkLog("SelectMIDIInputs: close '%s' FAILED (ignored)", it->name.c_str());
    }
    FrameworkLog("SelectMIDIInputs: closed '%s'", it->name.c_str());
    it = mMergedInputs.erase(it);
  }

  mChosenInputs.clear();
  // A name that fails to open here is not marked as failed, so ReconnectMidiInputs tries it again
  // on its next check.
  mReopenFailed.clear();
  for (const std::string& name : wanted) {
    if (name == kVirtualMidiInput)
      continue;
    mChosenInputs.push_back(name);
    const bool alreadyOpen = std::any_of(mMergedInputs.begin(), mMergedInputs.end(),
                                         [&name](const MergedMidiInput& m) { return m.name == name; });
    // A name listed twice opens once: the second time it is found already open and is added to
    // `open` again.
    if (alreadyOpen || OpenMergedInput(name))
      open.push_back(name);
  }
  // The count includes the kept primary port: wanted {virtual, "A", "B"} with the primary kept and
  // only "A" opened logs "2/3".
  FrameworkLog("SelectMIDIInputs: %d/%d ports open",
               static_cast<int>(mMergedInputs.size()) + (mPrimaryPortOpen ? 1 : 0), static_cast<int>(wanted.size()));
}

bool AppHost::OpenMergedInput(const std::string& name)
{
  try {
    std::unique_ptr<iplug::IMidiInPort> input = MidiFactory()->CreateIn("RtMidi Input Client", kMidiInQueueSize);
    const int port = FindPort(*input, name);
    if (port < 0) {
      FrameworkLog("SelectMIDIInputs: '%s' not found (skipped)", name.c_str());
      return false;
    }
    input->SetCallback(&MIDICallback, this);
    input->IgnoreTypes(false, true, false);
    input->OpenPort(static_cast<unsigned>(port), "RtMidi Input");
    // The entry is added only after OpenPort returned; when anything throws, the unique_ptr frees
    // the half-set-up port object.
    mMergedInputs.push_back({name, std::move(input)});
    FrameworkLog("SelectMIDIInputs: opened '%s' (port %d)", name.c_str(), port);
    return true;
  } catch (const std::exception& e) {
    FrameworkLog("SelectMIDIInputs: '%s' FAILED: %s (skipped)", name.c_str(), e.what());
  } catch (...) {
    FrameworkLog("SelectMIDIInputs: '%s' FAILED (unknown exception, skipped)", name.c_str());
  }
  return false;
}

void AppHost::OnMidiTick()
{
  if (mMidiCheck.Due())
    ReconnectMidiInputs();
}

bool AppHost::ReconnectMidiInputs()
{
  // Without an input object, a factory or any chosen input (as after "off"), there is nothing to
  // reconnect.
  if (!mMidiIn || !MidiFactory() || mChosenInputs.empty())
    return false;
  bool changed = false;
  // First pass: close each merged input whose device has left, so the second pass can reopen it by
  // name.
  for (auto it = mMergedInputs.begin(); it != mMergedInputs.end();) {
    if (StillConnected(*it->input)) {
      ++it;
      continue;
    }
    FrameworkLog("MIDI: input '%s' went away; it opens again when it comes back", it->name.c_str());
    try {
      it->input->CancelCallback();
      it->input->ClosePort();
    } catch (...) {
      FrameworkLog("MIDI: close '%s' FAILED (ignored)", it->name.c_str());
    }
    it = mMergedInputs.erase(it);
    changed = true;
  }
  std::vector<std::string> present;
  try {
    const unsigned count = mMidiIn->PortCount();
    for (unsigned i = 0; i < count; ++i)
      present.push_back(mMidiIn->PortName(i));
  } catch (...) {
    return changed;
  }
  for (const std::string& name : mChosenInputs) {
    const bool open = std::any_of(mMergedInputs.begin(), mMergedInputs.end(),
                                  [&name](const MergedMidiInput& m) { return m.name == name; });
    if (open)
      continue;
    // A name not present forgets its failure: a keyboard "K" that would not open is skipped on
    // every check until it is unplugged, then gets one new try when it is back.
    if (std::find(present.begin(), present.end(), name) == present.end()) {
      mReopenFailed.erase(name);
      continue;
    }
    if (mReopenFailed.count(name))
      continue;
    if (OpenMergedInput(name)) {
      FrameworkLog("MIDI: input '%s' is back, opened again", name.c_str());
      changed = true;
    } else {
      mReopenFailed.insert(name);
    }
  }
  return changed;
}

bool AppHost::SelectAllMIDIInputs()
{
  if (!mMidiIn)
    return false;
  std::vector<std::string> names;
  try {
    const unsigned count = mMidiIn->PortCount();
    for (unsigned i = 0; i < count; ++i)
      names.push_back(mMidiIn->PortName(i));
  } catch (const std::exception& e) {
    FrameworkLog("SelectAllMIDIInputs: enumeration FAILED: %s", e.what());
  } catch (...) {
    FrameworkLog("SelectAllMIDIInputs: enumeration FAILED (unknown exception)");
  }
  std::vector<std::string> open;
  SelectMIDIInputs(names, open);
  // No names at all (no ports, or the listing failed) still returns true with nothing stored;
  // ports that exist but all fail to open store "off".
  if (!names.empty() && open.empty()) {
    FallBackToOff(kInput);
    return false;
  }
  return true;
}

void AppHost::CloseMergedMIDIInputs()
{
  // A throw while closing one input is logged and the loop goes on, so every entry is still
  // cleared below.
  for (MergedMidiInput& m : mMergedInputs) {
    try {
      m.input->CancelCallback();
      m.input->ClosePort();
    } catch (...) {
      FrameworkLog("CloseMergedMIDIInputs: close '%s' FAILED (ignored)", m.name.c_str());
    }
  }
  if (!mMergedInputs.empty())
    FrameworkLog("CloseMergedMIDIInputs: closed %d merged inputs", static_cast<int>(mMergedInputs.size()));
  mMergedInputs.clear();
  if (mPrimaryPortOpen && mMidiIn) {
    try {
      mMidiIn->ClosePort();
    } catch (...) {
      FrameworkLog("CloseMergedMIDIInputs: close '%s' FAILED (ignored)", kVirtualMidiInput);
    }
    mPrimaryPortOpen = false;
  }
}

int AppHost::GetMIDIPortNumber(ERoute direction, const std::string& name)
{
  if (name == kMidiInputsOff)
    return 0;
  const char* tag = direction == kInput ? "in" : "out";
  try {
    int port = -1;
    if (direction == kInput && mMidiIn)
      port = FindPort(*mMidiIn, name);
    else if (direction == kOutput && mMidiOut)
      port = FindPort(*mMidiOut, name);
    // The 0-based position becomes 1-based so 0 stays free for "off": position 0 gives 1, while a
    // missing port, or a direction whose object is missing, gives -1.
    return port < 0 ? -1 : port + 1;
  } catch (const std::exception& e) {
    FrameworkLog("GetMIDIPortNumber[%s]: exception '%s' while resolving '%s'", tag, e.what(), name.c_str());
  } catch (...) {
    FrameworkLog("GetMIDIPortNumber[%s]: unknown exception while resolving '%s'", tag, name.c_str());
  }
  return -1;
}

} // namespace cv9
