// The hardware MIDI ports of the plug-in: the page's port selection, the reopening after a state
// restore, the names in the host state, and the standalone program's "standalone-midi.json".
#include "core/plugin/Corvel9Core.h"

#include <filesystem>
#include <system_error>

#include "io/AtomicFile.h"
#include "io/BoundedJson.h"
#include "io/Logger.h"
#include "io/WholeFile.h"
#include "midi/ports/MidiPortIo.h"
#include "midi/ports/MidiStackProbe.h"
#include "platform/Folders.h"

namespace cv9 {

namespace {

constexpr const char* kStandaloneMidiFile = "standalone-midi.json";

// Kept in the settings folder, next to the default MIDI map.
std::filesystem::path StandaloneMidiPath() { return platform::GetSettingsFolder() / kStandaloneMidiFile; }

// Returns an empty string for a missing or non-string member; callers treat an empty name as "no
// port", so a malformed entry closes or skips that direction.
std::string TextMember(const nlohmann::json& object, const char* key)
{
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::unique_ptr<midi::MidiPortIo> Corvel9Core::MakeMidiPortIo() { return std::make_unique<midi::MidiPortIo>(); }

void Corvel9Core::RunMidiStackProbe() { midi::ProbeMidiStack(); }

Corvel9Core::MidiPortNames Corvel9Core::MidiPorts() const
{
  return {mMidiPortIo->listInputs(), mMidiPortIo->listOutputs()};
}

// Returns false without sending anything when renew fails, leaving the list to the caller; on
// success the standalone program first records the port names now open.
bool Corvel9Core::RenewHardwareMidiPorts()
{
  if (!mMidiPortIo->renew())
    return false;
  if (mBuild.api == iplug::kAPIAPP)
    RememberRestoredPorts();
  SendMidiPortList("", "");
  return true;
}

void Corvel9Core::CheckHardwarePorts()
{
  // Nothing is sent when reconnect reports no change, so this can run before each MKS-80 request
  // without flooding the page.
  if (!mMidiPortIo->reconnect())
    return;
  if (mBuild.api == iplug::kAPIAPP)
    RememberRestoredPorts();
  SendMidiPortList("", "");
}

void Corvel9Core::ReleaseHardwareMidiPorts()
{
  // The list is sent only when release reports that something changed.
  if (mMidiPortIo->release())
    SendMidiPortList("", "");
}

void Corvel9Core::RefreshMidiPorts()
{
  // Sends exactly one list: directly when an API is in use or the renew fails, and from
  // RenewHardwareMidiPorts when the renew succeeds.
  if (mMidiPortIo->api() != midi::MidiApi::kNone || !RenewHardwareMidiPorts())
    SendMidiPortList("", "");
}

void Corvel9Core::OpenMidiPortNames(std::string& inName, std::string& outName) const
{
  // A closed port yields an empty name, even if the port object still holds the last one.
  inName = mMidiPortIo->isInOpen() ? mMidiPortIo->inName() : std::string();
  outName = mMidiPortIo->isOutOpen() ? mMidiPortIo->outName() : std::string();
}

void Corvel9Core::MidiPortSelect(std::string_view json)
{
  Logger& log = Logger::Instance();
  std::string failedDirection, failedName;
  nlohmann::json request;
  // Unparsable JSON or a direction other than "in" or "out" changes no port, but the list is still
  // sent, the file still saved and the state still dirtied.
  if (ParseJsonBounded(json, request) && request.is_object()) {
    const std::string direction = TextMember(request, "direction");
    const std::string name = TextMember(request, "name");
    const bool input = direction == "in";
    if (input || direction == "out") {
      midi::MidiPortIo& io = *mMidiPortIo;
      // An empty name closes that direction; any other name is opened.
      if (name.empty())
        input ? io.closeIn() : io.closeOut();
      else
        input ? io.openIn(name) : io.openOut(name);
      const bool open = input ? io.isInOpen() : io.isOutOpen();
      log.Log("MidiPortSelect[%s]: '%s' -> open=%d", direction.c_str(), name.c_str(), open ? 1 : 0);
      // A failure is reported only for a named port that did not open; a close never counts as
      // failing.
      if (!name.empty() && !open) {
        failedDirection = direction;
        failedName = name;
      }
      // The standalone program tries the page's choice again at its next start.
      if (mBuild.api == iplug::kAPIAPP)
        (input ? mSavedInName : mSavedOutName) = name;
    }
  }
  // The failed direction and name, empty when nothing failed, travel with the list so the page can
  // flag the port.
  SendMidiPortList(failedDirection, failedName);
  if (mBuild.api == iplug::kAPIAPP)
    SaveStandaloneMidi();
  // The host sees the state as changed and saves the new port names with it.
  mPlug.DirtyParametersFromUI();
}

void Corvel9Core::RestoreMidiPorts(const std::string& inName, const std::string& outName, bool& inOpen, bool& outOpen)
{
  midi::MidiPortIo& io = *mMidiPortIo;
  // Same rule as a page selection: empty closes, anything else opens; whether each side ended up
  // open comes back through inOpen and outOpen.
  inName.empty() ? io.closeIn() : (void)io.openIn(inName);
  outName.empty() ? io.closeOut() : (void)io.openOut(outName);
  inOpen = io.isInOpen();
  outOpen = io.isOutOpen();
}

void Corvel9Core::RememberRestoredPorts()
{
  // A port found by its base name is saved under the name it has now.
  bool changed = false;
  // Only an open port updates its saved name, so a port missing at start keeps its saved name and
  // is tried again next time.
  const auto remember = [&changed](bool open, const std::string& name, std::string& saved) {
    if (open && name != saved) {
      saved = name;
      changed = true;
    }
  };
  remember(mMidiPortIo->isInOpen(), mMidiPortIo->inName(), mSavedInName);
  remember(mMidiPortIo->isOutOpen(), mMidiPortIo->outName(), mSavedOutName);
  // The file is rewritten only when a name actually changed.
  if (changed)
    SaveStandaloneMidi();
}

void Corvel9Core::LoadStandaloneMidiPorts()
{
  const std::filesystem::path path = StandaloneMidiPath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || ec)
    return;
  nlohmann::json doc;
  std::string error;
  // A missing file returns quietly above; an unreadable file or one that is not a JSON object is
  // logged and leaves the saved names as they were.
  if (!ReadJsonFile(path, doc, error, kSettingsFileCap) || !doc.is_object()) {
    Logger::Instance().Log("StandaloneMidi: load failed/invalid (%s)", error.c_str());
    return;
  }
  mSavedInName = TextMember(doc, "in");
  mSavedOutName = TextMember(doc, "out");
  // With both names empty, no restore is scheduled.
  if (mSavedInName.empty() && mSavedOutName.empty())
    return;
  mRestoreInName = mSavedInName;
  mRestoreOutName = mSavedOutName;
  // The port opening is deferred; the pending flag and the restore names are picked up later.
  mMidiPortRestorePending = true;
  Logger::Instance().Log("StandaloneMidi: restore pending in='%s' out='%s'", mSavedInName.c_str(),
                         mSavedOutName.c_str());
}

void Corvel9Core::SaveStandaloneMidi()
{
  std::string error;
  // A save failure is only logged; the names stay in memory and are written again at the next
  // change.
  if (!WriteJsonFileAtomically(StandaloneMidiPath(), nlohmann::json{{"in", mSavedInName}, {"out", mSavedOutName}},
                               error))
    Logger::Instance().Log("StandaloneMidi: save failed (%s)", error.c_str());
}

} // namespace cv9
